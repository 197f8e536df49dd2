// The maker's kit of ferrolith: an issue of one's own started from the
// sample issue (new), and its members written from ordinary files: the text
// and the author's note from UTF-8 (text), the pictures from PNG (picture).
// Failures are ToolErrors, as everywhere in the tool.
#ifndef TOOLS_KIT_H
#define TOOLS_KIT_H

#include <stdint.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tools/commands.h"
#include "tools/launcherfile.h"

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

// The targets whose programs `carried` holds, in its order, and the same
// as "posix, dos, windows".
std::vector<std::string> ProgramTargets(const std::vector<CarriedMember>& carried);
std::string MemberTargets(const std::vector<CarriedMember>& carried);

// Writes the starting point of an issue into `directory`, which must not
// exist or be empty: members/ with the data members every target shares
// (the text, the note and the pictures), with `target` (unless empty) its
// programs in members/<target>/ too, and text.txt, note.txt (UTF-8),
// chick.png and l3.png beside it. An empty folder is filled where it
// stands (its mode, owner and inode kept); a new one is made in a
// temporary folder beside it and renamed into place whole. A failure or
// a cleanup signal removes what was made. `notes` hears what could not be
// made, unless null. Returns what was made, in words, for the closing line.
std::string NewIssue(const std::string& directory, const std::string& target,
                     const std::vector<CarriedMember>& carried, std::ostream* notes);

// The member files of a pack for `target` from its operands: a file stands
// for itself; a folder for the files that DIR/* names and those of its
// folder named after `target` (one of `targets`), whose programs stand in
// for those of the same names beside it; a folder named after another
// target is left out, and so is any other folder inside a folder, named on
// `notes` (unless null).
std::vector<std::string> MemberFiles(const std::vector<std::string>& operands, const std::string& target,
                                     const std::vector<std::string>& targets, std::ostream* notes = nullptr);

// The target whose carried programs run behind `image`: its own, or where
// it carries none, those of an image of the same bytes (the host's lean
// image is carried as posix and as linux-x86-64); "" for none.
std::string ProgramsTarget(const LauncherImage& image, const std::vector<LauncherImage>& images,
                           const std::vector<CarriedMember>& carried);

// The programs for `target` that ferrolith carries and `files` lack,
// written into a temporary folder of their own for a pack (removed with
// the object, and by the cleanup signals). None is taken where a member
// the launcher never asks for has a program's extension: that is most
// likely the missing one misspelled.
class CarriedPrograms {
 public:
  CarriedPrograms(const std::vector<std::string>& files, const std::string& target,
                  const std::vector<CarriedMember>& carried);
  ~CarriedPrograms();
  std::vector<std::string> Paths;  // the files written
  std::vector<std::string> Names;  // their names

 private:
  Descriptor Above;
  std::unique_ptr<class MadeFiles> Made;
  std::string Folder;
};

// What pack says after refusing POSIX programs (ELF programs, #! scripts)
// among `files` behind the DOS or the Windows launcher `image`: where that
// target's programs come from; "" for any other set. `folder` names the
// members' folder ("" when unknown).
std::string ForeignProgramsHint(const LauncherImage& image, const std::vector<std::string>& files,
                                const std::string& folder);

struct ReleaseOptions {
  bool Force = false;
  bool Quiet = false;
};

// Packs the issue folder `issue` (one as new makes it, or the members'
// folder itself) for every target of `images` that has programs (the
// maker's own in members/<target>/, or those carried): OUT/<target>/
// tolvreen.exe, each judged as check judges it, and OUT/SHA256SUMS of them
// all. Returns the closing line of each; pack's notes go to `errors`, the
// targets left out to `notes`.
std::vector<std::string> Release(const std::string& issue, const std::string& out, const ReleaseOptions& options,
                                 const std::vector<LauncherImage>& images, const std::vector<CarriedMember>& carried,
                                 std::ostream& notes, std::ostream& errors);

// How text is taken: with Replace a character the output lacks becomes
// its nearest plain form (curly quotes straight, the ellipsis "...", the
// euro "EUR"), as glibc's transliteration gives it.
struct TextOptions {
  bool Replace = false;
};

// What a text becomes: the DOS character set (code page 437) of the issue's
// text and note, its glyphs for the control bytes included except those of
// the layout's own bytes (tab, line feed, carriage return); or, for a
// picture's words, that set without any control byte, which the picture
// programs write as a blank.
enum class Charset { Text, Words };

// The reader's text (R7.BIN) from UTF-8 text: long lines wrapped between
// words, each character converted to the DOS character set. Every fault
// (a character that set lacks, bytes that are not UTF-8, the line where
// the text outgrows the reader's records) is said on `errors` with its
// line and column, the character and its code point, and then the text is
// refused; without `errors` the first fault is thrown. Linear in the
// text's length, however long its lines.
std::vector<uint8_t> TextRecords(const std::string& utf8, const std::string& shown, const TextOptions& options = {},
                                 std::ostream* errors = nullptr);

// The author's note (TEXT.PAS) from UTF-8 text: code page 437 with CR LF
// line ends, tabs expanded. Refused as TextRecords refuses, and where it
// outgrows what every reader keeps of a note.
std::vector<uint8_t> NoteText(const std::string& utf8, const std::string& shown, const TextOptions& options = {},
                              std::ostream* errors = nullptr);

// UTF-8 text as `charset` with LF line ends, refused as TextRecords
// refuses; and code page 437 text as UTF-8, each byte but printable ASCII,
// NUL and the layout's own (tab, line feed, carriage return) as its glyph.
std::string Cp437FromUtf8(const std::string& utf8, const std::string& shown, Charset charset = Charset::Text,
                          const TextOptions& options = {}, std::ostream* errors = nullptr);
std::string Utf8FromCp437(const std::string& text);

// The text of a member as UTF-8: R7.BIN (a file of the records' size, unless
// `note`) a line a record up to the last one used, or the note, TEXT.PAS,
// with LF line ends; every other byte as the glyph the reader shows for it.
std::string Utf8FromMember(const std::string& bytes, bool note);

// A picture's words: its title, the one line said of it where the output is
// plain text, and the words written under it where it is shown smaller, a
// line each. Those given replace what the PNG's Description says (its
// first line the title, the lines after it the words).
struct PictureOptions {
  bool HaveTitle = false;
  std::string Title;
  bool HaveWords = false;
  std::vector<std::string> Words;
  // Characters the words cannot hold as their nearest plain form.
  bool Replace = false;
};

// The picture file the issue's programs show (IFF PBM, 320 x 200, 256
// colours) from the PNG file `png`: pixel for pixel, its annotation the
// title and the words. Another size or more colours is refused with what
// the programs take and a command line that converts; words the programs
// cannot write or keep (outside code page 437 or a control byte's glyph,
// over AnnotationCapacity, a file over PictureFileCapacity) are refused,
// each fault said on `errors` as TextRecords says them.
std::string PictureFromPng(const std::string& png, const std::string& shown, const PictureOptions& options = {},
                           std::ostream* errors = nullptr);

// A picture file (IFF PBM) as PNG: 8-bit colour numbers with the colour map,
// the annotation as the PNG's Description text.
std::string PngFromPicture(const uint8_t* bytes, size_t size, const std::string& shown);

// Reads all of the regular file `path`, or standard input for "-".
std::string ReadWholeFile(const std::string& path);

// Writes `bytes` to `path` under a temporary name, renamed over the old file
// when complete; anything at `path` but a regular file is refused. "-" is
// standard output.
void WriteWholeFile(const std::string& path, const std::string& bytes, unsigned mode);

// Refuses an `output` that is the file `input` (by a link too).
void RefuseOutputThatIsInput(const std::string& input, const std::string& output);

}  // namespace ferrolith

#endif
