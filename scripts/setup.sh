#!/usr/bin/env bash
# Installs with apt-get whatever the build and the tests need and is missing.
# Usage: scripts/setup.sh [build|test|bench]
set -euo pipefail
kind=${1:-build}
pkgs=(cmake ninja-build g++ ccache pkg-config qt6-base-dev libgl-dev libjpeg-dev libgif-dev
      fonts-liberation2 libgtest-dev libgmock-dev libbenchmark-dev)
pkgs+=(libsqlite3-dev)  # SQLite, the peer of the index benchmark
pkgs+=(fonts-dejavu-core)  # faces for the Windows names Liberation has no twin of (line drawing)
pkgs+=(libfreetype-dev libfontconfig-dev)  # text measured without Qt in platform/gdi
pkgs+=(libxcb1-dev)  # the keyboard handed back to the input line at once on X
pkgs+=(libxcb-xinput-dev)  # the keyboard's own presses, told from the repeats of a key held down
pkgs+=(gmt gmt-gshhg-low)  # GMT dumps the GSHHG coastlines, borders and rivers for the map data folder
pkgs+=(pandoc libreoffice-writer-nogui)  # make the manuals' PDF files beside the programs (documentation page)
if [ "$kind" = test ]; then
  pkgs+=(gdal-bin libxml2-utils xvfb xauth locales)
  pkgs+=(openbox xdotool x11-utils)  # a window manager on Xvfb, keys and clicks through the X server, xprop
  pkgs+=(ghostscript)  # GMT writes its pictures of the map comparisons through it
  pkgs+=(ncompress)  # compress(1), the peer of the LZW benchmark
  pkgs+=(python3-dbfread)  # reads memo files back in the memo tests (/usr/bin/python3)
  pkgs+=(python3-dbf)  # writes and reads tables with memos in the exchange tests (/usr/bin/python3)
  pkgs+=(unrtf tidy)  # with LibreOffice and pandoc: read the text converter's RTF and HTML back
  pkgs+=(imagemagick poppler-utils)  # identify/compare check written pictures; pdfinfo/pdftoppm printed pages
  pkgs+=(python3-numpy)  # writes synthetic elevation tiles and their block means in the demtiler tests (/usr/bin/python3)
  pkgs+=(libwps-tools)  # wps2text reads the converter's word-processor documents back
  pkgs+=(libjpeg-turbo-progs)  # djpeg decodes the JPEG copies in the picture tests
  pkgs+=(libwmf-bin fonts-urw-base35 emf2svg librsvg2-bin)  # wmf2svg (with its fonts), emf2svg-conv, rsvg-convert read the written metafiles back
  pkgs+=(libreoffice-draw-nogui)  # LibreOffice opens WMF and EMF (as drawings) for PDF and PNG
  pkgs+=(proj-bin)  # geod measures arc-seconds on the sphere for the map scale tests
  pkgs+=(r-base-core)  # hclust and cutree cross-check the dendrogram's tree
  pkgs+=(r-cran-vegan)  # designdist checks the similarity coefficients
  pkgs+=(python3-webcolors python3-pil)  # the CSS colour table and the WMF box of PIL check the SVG converter and the WMF lister
  pkgs+=(clang libclang-rt-dev)  # the fuzz targets as libFuzzer programs (scripts/fuzz.sh)
fi
if [ "$kind" = bench ]; then
  pkgs+=(r-base-core)  # R's pdf() device, the peer of the bar chart benchmark
  pkgs+=(r-cran-vegan)  # vegdist and hclust, the peer of the similarity analysis benchmark
  pkgs+=(r-cran-fastcluster)  # fastcluster's hclust, the average linkage R users pick: the cluster merge's peer
  pkgs+=(librsvg2-bin)  # rsvg-convert, the peer of the SVG converter benchmark
  pkgs+=(gmt gmt-gshhg-low ghostscript)  # GMT draws the map benchmark's coastlines, grid and points (PostScript, PNG)
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get -o DPkg::Lock::Timeout=900 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
fi
