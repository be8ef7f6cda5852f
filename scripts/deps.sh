#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
# Usage: scripts/deps.sh [extra-package ...]
set -euo pipefail

# The renderer of ppt97 draws with Cairo, decodes raster pictures with gdk-pixbuf (zlib for
# compressed ones; WMF, EMF and PICT are played by its own metafile player), and writes PNG
# pages with ISA-L's deflate (libisal); its worker allocates through tcmalloc
# (libtcmalloc-minimal4); its
# tests check SVG and PDF pages with rsvg-convert (librsvg2-bin), pdfinfo (poppler-utils) and
# qpdf --check (qpdf).
# Text is laid out with Pango in the fonts fontconfig finds by the document's names, and
# characters a font lacks in the renderer's fallback list (host/render/text.cpp):
#   fonts-liberation2        Arial, Times New Roman and Courier New (metric twins)
#   fonts-crosextra-carlito  Calibri;  fonts-crosextra-caladea  Cambria
#   fonts-dejavu             Latin, Greek, Cyrillic, and the default for other names
#   fonts-noto-core          Arabic, Hebrew, Thai, Devanagari and the other scripts of Noto
#                            (one 42 MB package with one design for every script, where the
#                            per-script packages are many designs and still leave scripts out)
#   fonts-noto-cjk           Chinese, Japanese and Korean, with supplementary-plane ideographs
#   fonts-symbola            symbols, arrows and dingbats that Symbol and Wingdings text maps to
# The Python module is built with pybind11 (pybind11-dev) for Debian's Python (python3-dev) and
# tested with pytest (python3-pytest).
packages=(build-essential cmake ninja-build pkg-config libgsf-1-dev libgsf-bin
          libgtest-dev libgmock-dev libxml2-dev groff-base
          libcairo2-dev libgdk-pixbuf-2.0-dev zlib1g-dev
          libpng-dev libisal-dev libtcmalloc-minimal4 libpango1.0-dev fonts-liberation2 fonts-crosextra-carlito
          fonts-crosextra-caladea fonts-dejavu fonts-noto-core fonts-noto-cjk fonts-symbola
          librsvg2-bin poppler-utils qpdf libicu-dev pybind11-dev python3-dev python3-pytest "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq >/dev/null || true
  $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
