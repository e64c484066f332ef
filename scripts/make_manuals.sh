#!/usr/bin/env bash
# Turns the Markdown manuals into PDF files: pandoc writes an OpenDocument text of each,
# LibreOffice (headless, with a profile of its own so that a running office is left
# alone) prints them all in one start.
# Usage: scripts/make_manuals.sh <outdir> <manual.md>...
set -euo pipefail
out=$1; shift
work=$(mktemp -d "${TMPDIR:-/tmp}/vxdocs.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
for md in "$@"; do
  name=$(basename "$md" .md)
  # A link to another manual leads to its PDF beside this one.
  sed -E 's/\]\(([A-Za-z0-9_-]+)\.md(#[^)]*)?\)/](\1.pdf\2)/g' "$md" > "$work/$name.md"
  pandoc --from=gfm --to=odt --resource-path="$(dirname "$md")" -o "$work/$name.odt" "$work/$name.md"
done
soffice -env:UserInstallation="file://$work/profile" --headless --norestore \
  --convert-to pdf --outdir "$work" "$work"/*.odt >/dev/null
for md in "$@"; do
  name=$(basename "$md" .md)
  [ -s "$work/$name.pdf" ] || { echo "make_manuals: no PDF was made of $md" >&2; exit 1; }
  mv "$work/$name.pdf" "$out/$name.pdf"
done
