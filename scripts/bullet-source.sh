#!/usr/bin/env bash
# Fetches Debian's source package of Bullet into DIR (default build-deps) and
# prints the unpacked tree, for -DTILLVANE_BULLET_SOURCE=... The system's apt
# configuration is left alone: a private sources list and lists directory
# under DIR point apt at the deb-src archive.
set -euo pipefail
dir="${1:-build-deps}"
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
apt_dir="$dir/apt"
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
cat >"$apt_dir/parts/debian-src.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/parts"
      -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
      -o "APT::Sandbox::User=root")
tree="$(find "$dir" -maxdepth 1 -type d -name 'bullet3-*' | head -n1)"
if [[ -z "$tree" ]]; then
  apt-get "${opts[@]}" update >&2
  (cd "$dir" && apt-get "${opts[@]}" source --download-only bullet >&2)
  tar -C "$dir" -xf "$(ls "$dir"/bullet_*.orig.tar.* | head -n1)"
  tree="$(find "$dir" -maxdepth 1 -type d -name 'bullet3-*' | head -n1)"
  # Debian's own patches, as its package applies them.
  tar -C "$tree" -xf "$(ls "$dir"/bullet_*.debian.tar.* | head -n1)"
  if [[ -f "$tree/debian/patches/series" ]]; then
    while read -r p; do
      [[ -z "$p" || "$p" == \#* ]] && continue
      patch -d "$tree" -p1 -s -N <"$tree/debian/patches/$p" >&2
    done <"$tree/debian/patches/series"
  fi
fi
echo "$tree"
