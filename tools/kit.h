// The maker's kit of ferrolith: an issue of one's own started from the
// sample issue (new), and its members written from ordinary files: the text
// and the author's note from UTF-8 (text), the pictures from PNG (picture).
// Failures are ToolErrors, as everywhere in the tool.
#ifndef TOOLS_KIT_H
#define TOOLS_KIT_H

#include <stdint.h>

#include <ostream>
#include <string>
#include <vector>

namespace ferrolith {

// A file of the sample issue that ferrolith carries. `Target` is "posix",
// "dos", "windows" (each target's programs), "any" (the data members every
// target shares: the text, the note and the pictures) or "source" (the text
// and the note as written, text.txt and note.txt); `Name` is the file's
// name.
struct CarriedMember {
  const char* Target;
  const char* Name;
  const uint8_t* Bytes;
  size_t Size;
};

// The sample issue's files of this build, written into the tool at build
// time (members.cpp).
const std::vector<CarriedMember>& CarriedMembers();

// The targets whose programs `carried` holds, as "posix, dos, windows".
std::string MemberTargets(const std::vector<CarriedMember>& carried);

// Writes the starting point of an issue into `directory`, which must not
// exist or be empty: members/ with the members for `target`, and
// text.txt, note.txt (UTF-8), chick.png and l3.png beside it. Everything is
// made in a temporary folder next to it and renamed into place whole.
// `notes` hears what was made, unless null.
void NewIssue(const std::string& directory, const std::string& target, const std::vector<CarriedMember>& carried,
              std::ostream* notes);

// The reader's text (R7.BIN) from UTF-8 text: long lines wrapped between
// words, each character converted to the DOS character set (code page
// 437). Throws, naming the input's line and column, at a character that set
// lacks, at bytes that are not UTF-8, and where the text outgrows the
// reader's records.
std::vector<uint8_t> TextRecords(const std::string& utf8, const std::string& shown);

// The author's note (TEXT.PAS) from UTF-8 text: code page 437 with CR LF
// line ends, tabs expanded. Refused as TextRecords refuses, and where it
// outgrows what every reader keeps of a note.
std::vector<uint8_t> NoteText(const std::string& utf8, const std::string& shown);

// Code page 437 text as UTF-8, and UTF-8 text as code page 437 with LF line
// ends, refused as TextRecords refuses.
std::string Utf8FromCp437(const std::string& text);
std::string Cp437FromUtf8(const std::string& utf8, const std::string& shown);

// The picture file the issue's programs show (IFF PBM, 320 x 200, 256
// colours) from the PNG file `png`: pixel for pixel, its annotation from the
// PNG's Description text. Another size or more colours is refused with what
// the programs take and a command line that converts.
std::string PictureFromPng(const std::string& png, const std::string& shown);

// A picture file (IFF PBM) as PNG: 8-bit colour numbers with the colour map,
// the annotation as the PNG's Description text.
std::string PngFromPicture(const uint8_t* bytes, size_t size, const std::string& shown);

// Reads all of the regular file `path`.
std::string ReadWholeFile(const std::string& path);

// Writes `bytes` to `path` under a temporary name, renamed over the old file
// when complete; anything at `path` but a regular file is refused.
void WriteWholeFile(const std::string& path, const std::string& bytes, unsigned mode);

}  // namespace ferrolith

#endif
