#!/usr/bin/env bash
# pluginval at strictness 10 on the built LV2 bundle, by its URI. pluginval finds LV2 plug-ins only
# in ~/.lv2, so it runs with a temporary HOME that holds nothing but this build's bundle.
set -euo pipefail
pluginval=$1
bundle=$2
uri=$3

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.lv2"
cp -r "$bundle" "$home/.lv2/"

cd "$home"
HOME=$home "$pluginval" --strictness-level 10 --skip-gui-tests --validate "$uri"
