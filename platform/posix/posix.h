// What the POSIX platform files share among themselves. Besides them only
// the POSIX platform's own tests include this: they link the file and
// program layers without process.cpp and define its variables themselves.
#ifndef PLATFORM_POSIX_POSIX_H
#define PLATFORM_POSIX_POSIX_H

#include <signal.h>
#include <stdint.h>
#include <sys/types.h>

// The program's number for an errno value (see errors.cpp).
int32_t ErrorFromErrno(int error);

// Puts the terminal's foreground back to its default if it was changed.
void ConsoleRestore();
// Forgets which colour the terminal shows, after another program had it,
// so that the next colour is set whatever it is.
void ConsoleForgetColour();

// The name under which the working directory holds the file for `name`:
// the exact name of the file this run created under that name in any case,
// else `name` as it stands; the folder is not read. `found` receives it
// zero-terminated, at most 255 bytes. A name with "/" or a zero byte is
// refused with error 3.
int32_t FindEntry(const uint8_t* name, int32_t length, char* found);
// Whether `a` and `b` are the same ignoring ASCII case (names.cpp).
bool SameIgnoringCase(const char* a, const char* b);
// Copies the zero-terminated `source` to `target` (names.cpp).
void CopyName(char* target, const char* source);

// What each system does its own way: platform/posix/<system>/ where the
// system has a folder here (linux/), else platform/posix/generic/.
//
// Looks through the working directory for the first entry whose name
// matches `name` ignoring ASCII case and copies it over `name` (room for
// 256 bytes); a name without such an entry stays as it is. Returns 0 or the
// error of the folder's read.
int32_t FindInOtherCase(char* name);
// Where places in the failure line count from: a fixed point of the
// program image (on Linux its first byte, which the linker names), so that
// they do not move when the image is loaded at another address.
uintptr_t ImageStart();
// Starts the stop-request witness: a child process of the launcher's
// process group that ends with the launcher, before the launcher has
// changed the actions of the requests it takes. It ends on the first signal
// of `awaited` that reaches it, the lowest number first of those pending,
// with that signal as its status (si_status), and on neither SIGINT nor
// SIGQUIT. Returns its id, or -1 with errno set. On Linux it shares the
// launcher's memory and the kernel ends it with the launcher
// (linux/witness.cpp); on the generic path it is a fork that looks once a
// second whether the launcher still runs (generic/witness.cpp).
pid_t StartWitnessProcess(const sigset_t* awaited);
// Ends the witness, if one runs, and waits until it has gone, so that
// nothing of the launcher outlives it; no witness runs after it
// (program.cpp).
void EndWitness();
// Forgets the files this run created, as at the start of a run (for tests
// that run the file layer several times in one process).
void ForgetCreatedNames();

// The signals whose action the launcher changes (it ignores SIGXFSZ and
// SIGPIPE, so that a file-size limit and a closed pipe make writes fail
// instead of ending it; while the programs run, it disregards SIGINT and
// SIGQUIT and catches SIGTERM and SIGHUP), as bits 1 << signal, where they
// were not ignored when it was started. Programs it starts get these at
// their default action; the others stay ignored, for the launcher and its
// programs alike.
extern uint32_t SignalsToRestore;
inline bool RestoresSignal(int signal) { return (SignalsToRestore >> signal & 1) != 0; }

// The SIGTERM or SIGHUP that asked the launcher to end while a program ran
// (program.cpp); 0 when none did.
extern volatile sig_atomic_t StopSignal;

extern int ArgumentCount;
extern char** Arguments;

#endif
