#!/usr/bin/env bash
# The disguised-file scan over honest trees, where every file is named by the package that put it
# there: /usr and /etc of this machine, and an npm project's node_modules with a few large
# packages installed from the npm registry. For each tree: the files, the files
# `peruton-cli -r --only disguised` flags, counted per (name pattern, content type) pair, and the
# files `file -b --extension` (libmagic) flags on the same files: those whose extension is not
# among the ones libmagic lists for their content. Target: at most 1 in 2,000 files flagged in
# each tree, and fewer than libmagic.
#   bench/honest_tree.sh [NODE_MODULES_PARENT]   (an existing npm project folder to reuse)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
peruton_install_packages
peruton_build build "${PERUTON_PLAIN_OPTIONS[@]}"
cli=$(pwd)/build/bin/peruton-cli

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
project=${1:-}
if [ -z "$project" ]; then
  project=$work/project
  mkdir -p "$project"
  (cd "$project" && npm init -y >/dev/null &&
    npm install --no-audit --no-fund --loglevel=error typescript webpack eslint @babel/core \
      esbuild sharp lodash rxjs prettier three >/dev/null)
fi

python3 - "$cli" "$project/node_modules" <<'PY'
import collections, json, os, subprocess, sys

cli, node_modules = sys.argv[1], sys.argv[2]


def files_of(roots):
    out = []
    for root in roots:
        for folder, _, names in os.walk(root):
            for name in names:
                path = os.path.join(folder, name)
                if os.path.isfile(path):  # regular files, through links too
                    out.append(path)
    return out


def pattern(name):
    stem, ext = os.path.splitext(name)
    return ext.lower() if ext and stem else name


def libmagic_flags(paths):
    flagged = []
    for start in range(0, len(paths), 2000):
        chunk = paths[start:start + 2000]
        lines = subprocess.run(["file", "-N", "-b", "--extension", "-f", "-"],
                               input="\n".join(chunk) + "\n", capture_output=True,
                               text=True, errors="replace").stdout.splitlines()
        for path, exts in zip(chunk, lines):
            ext = os.path.splitext(os.path.basename(path))[1].lower().lstrip(".")
            if exts.strip() != "???" and ext and ext not in exts.strip().split("/"):
                flagged.append(path)
    return flagged


ok = True
for label, roots in (("/usr and /etc", ["/usr", "/etc"]), ("node_modules", [node_modules])):
    paths = [p for p in files_of(roots) if "\n" not in p]
    listing = "\0".join(paths) + "\0"
    run = subprocess.run([cli, "--files0-from=-", "--json", "--only", "disguised"],
                         input=listing.encode(), capture_output=True)
    rows = [json.loads(line) for line in run.stdout.decode().splitlines()]
    pairs = collections.Counter((pattern(r["name"]), r["content_type"]) for r in rows)
    magic = libmagic_flags(paths)
    limit = len(paths) / 2000
    passed = len(rows) <= limit and len(rows) < len(magic)
    ok &= passed
    print(f"{label}: {len(paths)} files; peruton-cli --only disguised flags {len(rows)} "
          f"(1 in {len(paths) // max(len(rows), 1)}), file -b --extension flags {len(magic)} "
          f"(1 in {len(paths) // max(len(magic), 1)}); target at most {limit:.0f} and fewer "
          f"than libmagic: {'ok' if passed else 'MISSED'}")
    for (name, content), n in pairs.most_common():
        print(f"  {n:5d}  {name}  {content}")
    magic_pairs = collections.Counter(pattern(os.path.basename(p)) for p in magic)
    print("  libmagic, by name pattern: " +
          ", ".join(f"{name} {n}" for name, n in magic_pairs.most_common(12)))
sys.exit(0 if ok else 1)
PY
