#!/usr/bin/env bash
# Installs what building, testing and the demo need on Debian 12. Safe to run again: it only
# calls apt-get when a package is missing. With package names as arguments it installs those
# instead (scripts/fuzz-state.sh uses that for the fuzzer's compiler).
set -euo pipefail

packages=(
    build-essential cmake ccache pkg-config git
    juce-modules-source            # JUCE 7.0.5 with its CMake support and LV2 helper
    libfreetype-dev libasound2-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev
    libxcursor-dev libfontconfig1-dev libgl-dev libpng-dev libjpeg-dev
    fonts-dejavu-core              # a sans-serif typeface JUCE finds, so the panel draws its text
    cmark                          # turns the user manual into the HTML page the bundles carry
    xvfb xauth                     # a display for the validators' editor tests and the host stress test's editors
    googletest libgtest-dev libbenchmark-dev
    lilv-utils liblilv-dev         # lv2info and lilv: how Linux hosts discover and run the LV2 bundle
    patch                          # applies the project's fixes to JUCE's LV2 and VST3 wrappers
    hydrogen-drumkits              # recorded drum samples for the demo session
    lsp-plugins-lv2                # LSP Gate Mono: the plain look-ahead gate the side-by-side benchmark measures against
    valgrind                       # callgrind's instruction counts for the side-by-side benchmark
)

(($# == 0)) || packages=("$@")

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if ((${#missing[@]} > 0)); then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    sudo_cmd=()
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
