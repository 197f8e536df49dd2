#!/usr/bin/env bash
# A maker's round trip with the installed tool alone: ferrolith installed
# into a fresh prefix starts an issue (new), takes a changed text with
# accented letters and a new picture drawn as a PNG (text, picture), packs
# the members (pack) and the show's reader prints the new text. The new
# picture is decoded back by netpbm's own reader and compared pixel for
# pixel with the PNG drawn; the sample's own text, note and pictures made
# again give the members new carries, and every target carried packs sound.
# Usage: maker.sh BUILD_DIR ILBMTOPPM
set -euo pipefail
build=$1 ilbmtoppm=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
tool=$work/prefix/bin/ferrolith
cd "$work"

"$tool" new issue
test -d issue/members && test -f issue/text.txt && test -f issue/note.txt
test -f issue/chick.png && test -f issue/l3.png
# The sources new writes make the members it writes.
"$tool" text issue/text.txt -o r7.bin && cmp r7.bin issue/members/R7.BIN
"$tool" text --note issue/note.txt -o text.pas && cmp text.pas issue/members/TEXT.PAS
for picture in chick l3; do
  "$tool" picture issue/$picture.png -o $picture.lbm
  "$ilbmtoppm" $picture.lbm >$picture-new.ppm 2>/dev/null
  "$ilbmtoppm" issue/members/${picture^^}.LBM >$picture-carried.ppm 2>/dev/null
  cmp $picture-new.ppm $picture-carried.ppm
done

# The maker's changes: a title and a line with accented letters at the
# head of the text, and an opening picture of their own.
{ printf 'Éditions Bérénice: le numéro zéro\n\nÇa commence ici, à côté du café.\n\n'; cat issue/text.txt; } >text.txt
mv text.txt issue/text.txt
python3 - issue/chick.png expected.ppm <<'PY'
import struct, sys, zlib
width, height = 320, 200
def colour(x, y):
    return (x // 20 * 17, y // 25 * 36, 40 if (x // 20 + y // 25) % 2 else 200)
rows = b"".join(b"\0" + bytes(c for x in range(width) for c in colour(x, y)) for y in range(height))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
pixels = bytes(c for y in range(height) for x in range(width) for c in colour(x, y))
open(sys.argv[2], "wb").write(b"P6\n320 200\n255\n" + pixels)
PY
"$tool" text issue/text.txt -o issue/members/R7.BIN
"$tool" picture issue/chick.png -o issue/members/CHICK.LBM
"$ilbmtoppm" issue/members/CHICK.LBM >decoded.ppm 2>/dev/null
cmp decoded.ppm expected.ppm

mkdir out
(cd issue/members && "$tool" pack -o ../../out/tolvreen.exe *)
"$tool" check out/tolvreen.exe
(cd out && ./tolvreen.exe x </dev/null >reader.txt)
grep -q 'Éditions Bérénice: le numéro zéro' out/reader.txt
grep -q 'Ça commence ici, à côté du café.' out/reader.txt

# The same folder released for every target at once: each sound, summed,
# and the POSIX one's reader shows the maker's text.
"$tool" release --no-web issue release >release.txt
(cd release && sha256sum --quiet -c SHA256SUMS)
for file in release/*/tolvreen.exe; do "$tool" check -q "$file" >/dev/null; done
[ "$(wc -l <release.txt)" -eq "$(ls release/*/tolvreen.exe | wc -l)" ]
mkdir run && cp release/posix/tolvreen.exe run/
(cd run && ./tolvreen.exe x </dev/null >reader.txt)
grep -q 'Éditions Bérénice: le numéro zéro' run/reader.txt

# Every target carried: new, then pack with its launcher, sound.
for target in $("$tool" new --help | sed -n 's/^Targets carried: //p' | tr -d ,); do
  "$tool" new --target "$target" "$target" && mkdir "out/$target"
  (cd "$target/members" && "$tool" pack --target "$target" -o "../../out/$target/tolvreen.exe" *)
  "$tool" check -q "out/$target/tolvreen.exe"
done
echo "the installed ferrolith makes an issue of its own"
