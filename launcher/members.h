// What the launcher asks of its data file: the members it writes, the
// programs it starts and the files it removes, in each mode. The launch
// sequence follows these tables; the host tool reads the same tables to
// refuse a data file that lacks a member the launcher needs.
#ifndef LAUNCHER_MEMBERS_H
#define LAUNCHER_MEMBERS_H

#include <stdint.h>

enum Mode { FullShow, ReaderOnly };

// A name list: `Count` zero-terminated file names.
struct NameList {
  const char* const* Names;
  int32_t Count;
};

// An extraction request: the name passed to ExtractMember, and whether only
// the full show asks for it. The name is held in the entry itself, so the
// table holds no addresses that a position-independent image relocates.
struct Request {
  char Name[11];
  bool FullShowOnly;
};

// The eleven requests, in the order they are written. "Reader.exe" keeps
// its capital: the member store upper-cases every request anyway.
extern const Request Requests[];
extern const int32_t RequestCount;

// The programs started, in order, in each mode.
extern const NameList FullShowPrograms;
extern const NameList ReaderOnlyPrograms;

// The files removed after the programs ran: in a full show first
// FullShowRemovals, then CommonRemovals, which the reader-only mode removes
// alone. The two pictures are on neither list and stay.
extern const NameList FullShowRemovals;
extern const NameList CommonRemovals;

// Whether `mode` asks for `request`.
bool ModeWrites(Mode mode, const Request& request);

#endif
