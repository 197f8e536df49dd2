// What the launcher asks of its data file: the members it writes, the
// programs it starts and the files it removes, in each mode, and the texts
// around them (its own file's name, the waiting line, the status line's
// prefix). The launch sequence follows these tables; the host tool reads
// the same tables to refuse a data file that lacks a member the launcher
// needs, and to replay the sequence in words.
//
// The tables give names as indices into one table of names rather than as
// pointers, so that a position-independent image relocates none of them.
#ifndef LAUNCHER_MEMBERS_H
#define LAUNCHER_MEMBERS_H

#include <stdint.h>

enum Mode { FullShow, ReaderOnly };

// The file names of the tables, each zero-terminated in a field of its own
// ("normal.com" is the longest); the tables give a name as its index here.
enum : int32_t { NameFieldSize = 11 };
extern const char FileNames[][NameFieldSize];

// The room of a name list: the longest, CommonRemovals, fills it, and the
// lists are made by members.cpp's List, which counts its names itself and
// refuses a longer one when the program is built.
enum : int32_t { NameListRoom = 7 };

// A name list: `Count` file names, in order.
struct NameList {
  uint8_t Count;
  uint8_t Names[NameListRoom];
};

// Name `index` (0 to Count - 1) of `list`.
inline const char* NameOf(const NameList& list, int32_t index) { return FileNames[list.Names[index]]; }

// An extraction request: the name passed to ExtractMember, and whether only
// the full show asks for it.
struct Request {
  uint8_t Name;
  bool FullShowOnly;
};

inline const char* NameOf(const Request& request) { return FileNames[request.Name]; }

// The room of the request table, which members.cpp refuses to outgrow
// when the program is built.
enum : int32_t { RequestRoom = 11 };

// The requests, in the order they are written. "Reader.exe" keeps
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

// For each name of FileNames, the index in Requests of the request that
// writes its file (the same name in any case): "reader.exe" is written by
// "Reader.exe".
extern const uint8_t RequestOf[];

// The name under which the launcher opens its own file, in the working
// directory.
extern const char ArchiveName[];

// The waiting line's text, written behind the status line's prefix before
// the first member is written.
extern const char WaitingLine[];

// The status line's prefix: its pieces, each in its colour of the
// console's palette, in order.
enum : int32_t { LightGrey = 7, White = 15 };
struct PrefixPiece {
  uint8_t Colour;
  char Text[3];
};
enum : int32_t { PrefixPieceCount = 4 };
extern const PrefixPiece StatusPrefix[PrefixPieceCount];

// The show the build packs: its members, each the request of that name
// upper-cased, in the order of its data file's directory, as FileNames
// indices. The launcher never reads it; the build, the tests and the bench
// take the show from here (show_members prints it).
extern const uint8_t ShowDirectory[];
extern const int32_t ShowDirectoryCount;

// Whether `mode` asks for `request`.
bool ModeWrites(Mode mode, const Request& request);

#endif
