#!/usr/bin/env bash
# The Debian package of the tool, as `cpack -G DEB` makes it from the build:
# everything `cmake --install` installs (man pages compressed) and Debian's
# changelog, nothing else; the copyright file in Debian's machine-readable
# format with the MIT licence; the package's name, section and description;
# dependencies worked out by dpkg-shlibdeps; and the tool in it runs.
# Usage: package.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" || { cat "$work/cpack.log"; exit 1; }
debs=("$work"/ferrolith_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ]
deb=${debs[0]}

# The files: those of `cmake --install` under /usr, man pages as .gz, and
# the changelog.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
(cd "$work/prefix" && find . -type f | sed 's|^\./|./usr/|; s|\(/man/man[1-9]/.*\.[1-9]\)$|\1.gz|') >"$work/want"
echo ./usr/share/doc/ferrolith/changelog.gz >>"$work/want"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$work/got"
sort -o "$work/want" "$work/want"
diff "$work/want" "$work/got"
for file in ./usr/bin/ferrolith ./usr/share/man/man1/ferrolith.1.gz ./usr/share/doc/ferrolith/README.md \
  ./usr/share/doc/ferrolith/copyright ./usr/share/bash-completion/completions/ferrolith; do
  grep -qx "$file" "$work/got" || { echo "the package lacks $file"; exit 1; }
done

# The README that the man page sends its reader to is where the package puts
# it.
readme=$(sed -n 's/^\.IR \(\/usr\/share\/doc\/[^ ]*README[^ ]*\) ,$/\1/p' "$(dirname "$0")/../../tools/ferrolith.1")
[ -n "$readme" ] && grep -qx ".$readme" "$work/got" || { echo "the man page names a README at '$readme', which the package lacks"; exit 1; }

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ferrolith ]
[ "$(field Section)" = utils ]
[ "$(field Priority)" = optional ]
[ "$(field Version)" = "$("$build/ferrolith" --version | sed -n '1s/^ferrolith //p')" ]
field Description | sed -n 1p | grep -q '^make single-file disk magazine launchers'
# Each library the tool links is there as dpkg-shlibdeps names it.
depends=$(field Depends)
grep -q 'libc6 (>= ' <<<"$depends"
grep -q 'libpng16-16 (>= ' <<<"$depends"
grep -q 'libstdc++6 (>= ' <<<"$depends"

# The copyright file: the machine-readable format, every file under the
# MIT licence (Debian's name: Expat), with the licence's text.
dpkg-deb -x "$deb" "$work/root"
copyright=$work/root/usr/share/doc/ferrolith/copyright
sed -n 1p "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'
grep -qx 'Files: \*' "$copyright"
grep -qx 'Copyright: 2026 the tolvreen and ferrolith authors' "$copyright"
[ "$(grep -cx 'License: Expat' "$copyright")" -eq 2 ]
grep -qx ' Permission is hereby granted, free of charge, to any person obtaining a copy' "$copyright"
# Continuation lines only, a lone "." for a blank one.
awk '/^License: Expat$/ { n++; next } n == 2 && !/^ (.|[^.].*)$/ { print "bad line: " $0; bad = 1 } END { exit bad }' "$copyright"

# The tool in the package runs and carries its targets.
"$work/root/usr/bin/ferrolith" --version | grep -q '^Targets carried:'
echo "the package holds the tool as Debian expects: $(basename "$deb")"
