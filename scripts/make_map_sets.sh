#!/usr/bin/env bash
# Makes the coastline sets D0..D3 and the places set D4 of a map data folder from the GSHHG
# data of gmt-gshhg-low: GMT dumps the binned shorelines, national borders and major rivers
# at one resolution per set (crude, low, intermediate, intermediate) and vx_mapsets cuts
# them into cells and writes the same lines as GeoJSON.
# Usage: scripts/make_map_sets.sh VX_MAPSETS MAP_FOLDER GEOJSON_FOLDER PLACES_LIST
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 VX_MAPSETS MAP_FOLDER GEOJSON_FOLDER PLACES_LIST" >&2; exit 2; }
tool=$(realpath "$1")
places=$(realpath "$4")
mkdir -p "$2" "$3"
mapdir=$(realpath "$2")
jsondir=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"  # GMT leaves its history file in the current folder
export GMT_TMPDIR=$work
resolutions=(c l i i)
for n in 0 1 2 3; do
  r=${resolutions[$n]}
  gmt coast -Rd -D"$r" -M -W >"shore$n.txt"
  gmt coast -Rd -D"$r" -M -N1 >"border$n.txt"
  gmt coast -Rd -D"$r" -M -I1 >"river$n.txt"
  "$tool" lines "$mapdir" "$n" "$jsondir/D$n.geojson" "shore$n.txt" "border$n.txt" "river$n.txt"
done
"$tool" places "$mapdir" "$places"
