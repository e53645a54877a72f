#!/usr/bin/env python3
"""Keeps the input files that end-to-end cases have in common once.

A case's work folder starts from the named inputs its `inputs` file lists
(folders under tests/e2e/inputs, or single files of them), then from its own
input/ (tests/e2e/E2eDriver.cpp describes the format). This tool moves every
file that two cases hold alike (same path, bytes and mode) into a named
input, and makes each case name the named inputs it starts from, so that its
input/ keeps only what is its own: what it adds, or changes against them.

  fold-inputs.py                    fold
  fold-inputs.py --check            change nothing; fail, with what a fold
                                    would change, unless the tree is folded
  fold-inputs.py --check --driver E2E_DRIVER
                                    also compare each case's work folder with
                                    the one the driver copies (--copy-inputs)
  fold-inputs.py --name NAME CASE [PATH ...]
                                    first make the named input NAME of these
                                    files of the case's work folder (all of
                                    them by default), then fold
  fold-inputs.py --rename OLD NEW   first rename a named input, in the cases too,
                                    then fold
  fold-inputs.py --against BRANCH [--base COMMIT]
                                    while merging BRANCH (before the commit):
                                    change nothing; list the cases whose work
                                    folder is not the one BRANCH gives it
                                    where it changed it (against COMMIT, by
                                    default its merge base with HEAD), or not
                                    the one HEAD gives it elsewhere

A fold never changes what a case's work folder holds (paths, bytes, modes),
and a second fold changes nothing. Files that cases share and no named input
holds become new named inputs, named after what the names of the cases that
share them begin with (--rename gives a better name). A named input that
fewer than two cases use goes back into the case, a file of it that no case
receives goes; links in a case's input/ stay where they are.

Merging a branch that changes cases, made before they were folded:
  git merge --no-commit -s recursive -X no-renames BRANCH
      (git's rename detection may carry a change to one case's copy of a file
      over to the named input that holds it for many cases); where the branch
      changed a file that the fold took out of a case, keep the branch's file
      in the case (git add): it replaces the named one
  tests/e2e/fold-inputs.py --against BRANCH
      for each case it lists as not the one BRANCH gives it:
      rm -rf CASE/input CASE/inputs; git checkout BRANCH -- CASE/input
  tests/e2e/fold-inputs.py, then build, run the e2e tests and commit.
"""

import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field


class FoldError(Exception):
    pass


@dataclass(frozen=True)
class File:
    digest: str
    mode: int
    source: str = field(compare=False)  # where its bytes are read from
    link: bool = field(default=False, compare=False)


def load(path, own_links):
    try:
        with open(path, "rb") as stream:
            digest = hashlib.sha256(stream.read()).hexdigest()
        return File(digest, os.stat(path).st_mode & 0o7777, path, own_links and os.path.islink(path))
    except OSError as error:
        raise FoldError(f"cannot read {path}: {error.strerror}") from error


def read_tree(root, own_links=False):
    """The files below root by relative path, as the driver copies them: a link as what it names.
    With own_links, a link is marked, so that it stays in the case."""
    files = {}
    for folder, dirs, names in os.walk(root, followlinks=True):
        dirs.sort()
        for name in names:
            path = os.path.join(folder, name)
            files[os.path.relpath(path, root)] = load(path, own_links)
    return files


def read_lines(path):
    """The lines of a file, as the driver reads them: empty ones left out."""
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as stream:
        return [line for line in (raw.rstrip("\n").rstrip("\r") for raw in stream) if line]


class Tree:
    def __init__(self, e2e):
        self.e2e = e2e
        self.inputs_dir = os.path.join(e2e, "inputs")
        self.cases_dir = os.path.join(e2e, "cases")
        self.sets = {}
        if os.path.isdir(self.inputs_dir):
            for name in sorted(os.listdir(self.inputs_dir)):
                if os.path.isdir(os.path.join(self.inputs_dir, name)):
                    self.sets[name] = read_tree(os.path.join(self.inputs_dir, name))
        self.cases = sorted(
            name
            for name in os.listdir(self.cases_dir)
            if os.path.isfile(os.path.join(self.cases_dir, name, "command"))
        )
        self.lines = {case: read_lines(self.case_path(case, "inputs")) for case in self.cases}
        self.own = {case: read_tree(self.case_path(case, "input"), own_links=True) for case in self.cases}

    def case_path(self, case, *parts):
        return os.path.join(self.cases_dir, case, *parts)

    def work(self, case):
        """The case's work folder before its run, as the driver makes it."""
        files = {}
        for line in self.lines[case]:
            name, _, within = line.partition("/")
            given = {
                path: file
                for path, file in self.sets.get(name, {}).items()
                if not within or path == within or path.startswith(within + "/")
            }
            if not given:
                raise FoldError(f"cases/{case}/inputs names >{line}<, which inputs/ does not hold")
            files.update(given)
        files.update(self.own[case])
        return files


def assign(work, sets):
    """The `inputs` lines and the own files that make the work folder from the named inputs."""
    keep = {path for path, file in work.items() if file.link}
    matching = {name: sum(1 for p, f in files.items() if work.get(p) == f) for name, files in sets.items()}
    # Whole named inputs first: one that the case has every path of, and
    # that gives at least as many of them as it leaves for others to
    # replace. Where two give a path, the one copied later wins: those the
    # case takes as they are go on top, the bigger first, then those it
    # changes, those that give most first.
    giver = {}
    chosen = []
    changed = {name: len(files) - matching[name] for name, files in sets.items()}
    for name in sorted(sets, key=lambda n: (changed[n] > 0, -matching[n], changed[n], n)):
        files = sets[name]
        if not files or any(path not in work or path in keep for path in files):
            continue
        free = [path for path in files if path not in giver]
        given = [path for path in free if work[path] == files[path]]
        if given and len(given) >= len(free) - len(given):
            chosen.append(name)
            for path in free:
                giver[path] = name
    # In the order of their names, but each after those it replaces files of.
    lines = []
    while len(lines) < len(chosen):
        lines.append(
            min(
                name
                for rank, name in enumerate(chosen)
                if name not in lines
                and not any(other not in lines and sets[name].keys() & sets[other].keys() for other in chosen[rank + 1 :])
            )
        )
    done = {path for path, name in giver.items() if sets[name][path] == work[path]}
    # Then single files, over what the whole ones gave.
    single = []
    for path in sorted(work):
        if path in done or path in keep:
            continue
        holders = [name for name, files in sets.items() if files.get(path) == work[path]]
        if holders:
            name = min(holders, key=lambda n: (-matching[n], n))
            single.append(f"{name}/{path}")
            done.add(path)
    lines += sorted(single)
    own = {path: file for path, file in work.items() if path not in done}
    return lines, own


def common_start(cases):
    words = [case.split("-") for case in cases]
    start = []
    for group in zip(*words):
        if len(set(group)) != 1:
            break
        start.append(group[0])
    return "-".join(start)


def new_name(cases, paths, taken):
    start = common_start(cases)
    stem = os.path.splitext(os.path.basename(sorted(paths)[0]))[0].lower().replace("_", "-")
    for name in [start, f"{start}-{stem}" if start else stem]:
        if name and name not in taken:
            return name
    number = 2
    while f"{name}-{number}" in taken:
        number += 1
    return f"{name}-{number}"


def plan(tree, sets):
    """Folds: the named inputs and, for each case, its lines and own files."""
    moved = [os.path.realpath(tree.cases_dir) + os.sep, os.path.realpath(tree.inputs_dir) + os.sep]
    for case, own in tree.own.items():
        for path, file in own.items():
            if file.link and any(os.path.realpath(file.source).startswith(folder) for folder in moved):
                raise FoldError(f"cases/{case}/input/{path} links to a file that a fold may move")
    works = {case: tree.work(case) for case in tree.cases}
    sets = {name: dict(files) for name, files in sets.items()}
    for _ in range(100):
        plans = {case: assign(works[case], sets) for case in tree.cases}
        shared = {}
        for case, (_, own) in plans.items():
            for path, file in own.items():
                if not file.link:
                    shared.setdefault((path, file), []).append(case)
        groups = {}
        for (path, file), cases in sorted(shared.items(), key=lambda item: item[0][0]):
            if len(cases) > 1:
                groups.setdefault(tuple(cases), {})[path] = file
        if groups:
            for cases, files in sorted(groups.items()):
                sets[new_name(cases, files, set(sets) | set(tree.sets))] = files
            continue
        users = {name: set() for name in sets}
        received = set()
        for case, (lines, _) in plans.items():
            for line in lines:
                users[line.partition("/")[0]].add(case)
            for path, file in works[case].items():
                for line in reversed(lines):
                    name, _, within = line.partition("/")
                    if within in ("", path) and path in sets[name]:
                        if sets[name][path] == file:
                            received.add((name, path))
                        break
        pruned = False
        for name in list(sets):
            if len(users[name]) < 2:
                del sets[name]
                pruned = True
                continue
            for path in list(sets[name]):
                if (name, path) not in received:
                    del sets[name][path]
                    pruned = True
            if not sets[name]:
                del sets[name]
        if not pruned:
            return sets, plans
    raise FoldError("the fold does not settle")


def differences(tree, sets, plans):
    """What writing the fold would change, one line a thing."""
    said = []
    for name in sorted(set(tree.sets) | set(sets)):
        old, new = tree.sets.get(name), sets.get(name)
        if old == new:
            continue
        if new is None:
            said.append(f"inputs/{name}: would go back into the one case that uses it, or go")
        elif old is None:
            said.append(f"inputs/{name}: would be made of {', '.join(sorted(new))}")
        else:
            said.append(f"inputs/{name}: would lose {', '.join(sorted(set(old) - set(new)))}, which no case receives")
    for case, (lines, own) in plans.items():
        if lines != tree.lines[case]:
            said.append(f"cases/{case}/inputs: would be >{' '.join(lines)}<, not >{' '.join(tree.lines[case])}<")
        if own != tree.own[case]:
            said.append(f"cases/{case}/input: would hold {', '.join(sorted(own)) or 'nothing'}")
    return said


def held_twice(sets):
    """Files that two named inputs hold alike: a fold does not mend them."""
    holders = {}
    for name, files in sorted(sets.items()):
        for path, file in files.items():
            holders.setdefault((path, file), []).append(name)
    return [
        f"inputs: {' and '.join(names)} both hold {path} as it is; keep it in one"
        for (path, _), names in sorted(holders.items(), key=lambda item: item[0][0])
        if len(names) > 1
    ]


class Writer:
    """Writes below tests/e2e only, never through a link (a named input may link to examples/)."""

    def __init__(self, e2e):
        self.root = os.path.realpath(e2e)

    def checked(self, target):
        folder = os.path.realpath(os.path.dirname(target))
        if folder != self.root and not folder.startswith(self.root + os.sep):
            raise FoldError(f"{target} lies outside {self.root}")
        return target

    def copy(self, file, target):
        os.makedirs(os.path.dirname(target), exist_ok=True)
        self.checked(target)
        if os.path.lexists(target):
            os.remove(target)
        shutil.copyfile(file.source, target)
        os.chmod(target, file.mode)

    def remove(self, target):
        os.remove(self.checked(target))

    def write_lines(self, target, lines):
        if lines:
            with open(self.checked(target), "w", encoding="utf-8") as stream:
                stream.write("".join(line + "\n" for line in lines))
        elif os.path.lexists(target):
            self.remove(target)

    def remove_empty_folders(self, root):
        for folder, _, _ in sorted(os.walk(root), key=lambda entry: -len(entry[0])):
            if not os.listdir(folder):
                os.rmdir(self.checked(folder))


def write(tree, sets, plans):
    writer = Writer(tree.e2e)
    # New named inputs first: their bytes may come from files of cases, which go next.
    for name, files in sets.items():
        for path, file in files.items():
            if tree.sets.get(name, {}).get(path) != file:
                writer.copy(file, os.path.join(tree.inputs_dir, name, path))
    for case, (lines, own) in plans.items():
        if lines != tree.lines[case]:
            writer.write_lines(tree.case_path(case, "inputs"), lines)
        folder = tree.case_path(case, "input")
        for path, file in own.items():
            if tree.own[case].get(path) != file:
                writer.copy(file, os.path.join(folder, path))
        for path in tree.own[case]:
            if path not in own:
                writer.remove(os.path.join(folder, path))
        if os.path.isdir(folder):
            writer.remove_empty_folders(folder)
    for name, files in tree.sets.items():
        for path in files:
            if path not in sets.get(name, {}):
                writer.remove(os.path.join(tree.inputs_dir, name, path))
        if os.path.isdir(os.path.join(tree.inputs_dir, name)):
            writer.remove_empty_folders(os.path.join(tree.inputs_dir, name))


def compare_with_driver(tree, driver):
    said = []
    with tempfile.TemporaryDirectory() as scratch:
        for case in tree.cases:
            folder = os.path.join(scratch, case)
            subprocess.run([driver, "--copy-inputs", tree.case_path(case), folder], check=True)
            if read_tree(folder) != tree.work(case):
                said.append(f"cases/{case}: the driver copies another work folder than this tool reads")
    return said


def git(top, *words):
    return subprocess.run(["git", "-C", top, *words], capture_output=True, check=True).stdout


def tree_at(e2e, revision, scratch):
    """tests/e2e as it is at a revision, with examples/, which named inputs may link to."""
    top = git(e2e, "rev-parse", "--show-toplevel").decode().strip()
    below = os.path.relpath(os.path.realpath(e2e), os.path.realpath(top))
    paths = [path for path in (below, "examples") if git(top, "ls-tree", revision, "--", path)]
    os.makedirs(scratch)
    subprocess.run(["tar", "-x", "-C", scratch], input=git(top, "archive", revision, "--", *paths), check=True)
    return Tree(os.path.join(scratch, below))


def work_or_none(tree, case):
    """The case's work folder as git keeps files: bytes, and whether one may be run."""
    try:
        work = tree.work(case) if case in tree.cases else None
    except FoldError:
        return None
    return work and {path: (file.digest, bool(file.mode & 0o111)) for path, file in work.items()}


def against(tree, revision, base):
    """The cases whose work folder here is not the one the merge of `revision` should give: that of
    `revision` where it changed the case (against `base`), else that of HEAD."""
    said = []
    with tempfile.TemporaryDirectory() as scratch:
        theirs = tree_at(tree.e2e, revision, os.path.join(scratch, "theirs"))
        ours = tree_at(tree.e2e, "HEAD", os.path.join(scratch, "ours"))
        fork = tree_at(tree.e2e, base, os.path.join(scratch, "base"))
        for case in sorted(set(theirs.cases) | set(ours.cases) | set(tree.cases)):
            now, mine, their, old = (work_or_none(side, case) for side in (tree, ours, theirs, fork))
            if their == old:
                want, whose = mine, "HEAD"
            elif mine == old or mine == their:
                want, whose = their, revision
            elif now in (mine, their):
                continue
            else:
                said.append(f"cases/{case}: changed on both sides, and here it is neither: merge it by hand")
                continue
            if now == want:
                continue
            now, want = now or {}, want or {}
            wrong = sorted(
                [f"-{path}" for path in want.keys() - now.keys()]
                + [f"+{path}" for path in now.keys() - want.keys()]
                + [f"~{path}" for path in want.keys() & now.keys() if want[path] != now[path]]
            )
            said.append(f"cases/{case}: the work folder is not the one {whose} gives it: {' '.join(wrong) or 'none'}")
    return said


def rename(tree, old, new):
    if old not in tree.sets or new in tree.sets or "/" in new or new in ("", ".", ".."):
        raise FoldError(f"cannot rename {old} to {new}")
    writer = Writer(tree.e2e)
    os.rename(os.path.join(tree.inputs_dir, old), writer.checked(os.path.join(tree.inputs_dir, new)))
    for case, lines in tree.lines.items():
        renamed = [new + line[len(old) :] if line.partition("/")[0] == old else line for line in lines]
        if renamed != lines:
            writer.write_lines(tree.case_path(case, "inputs"), renamed)


def named(tree, sets, words):
    """The named input --name asks for: files of a case's work folder."""
    if len(words) < 2 or words[0] in sets or "/" in words[0] or words[0] in (".", ".."):
        raise FoldError("--name needs a new name and a case")
    name, case, paths = words[0], words[1], words[2:]
    if case not in tree.cases:
        raise FoldError(f"no case {case}")
    work = tree.work(case)
    missing = [path for path in paths if path not in work]
    if missing:
        raise FoldError(f"the work folder of {case} holds no {', '.join(missing)}")
    return name, {path: work[path] for path in paths or sorted(work)}


def run(args):
    tree = Tree(args.e2e)
    if args.against:
        base = args.base or git(tree.e2e, "merge-base", "HEAD", args.against).decode().strip()
        if git(tree.e2e, "rev-parse", base) == git(tree.e2e, "rev-parse", args.against + "^{commit}"):
            raise FoldError(f"{args.against} is merged already: give the commit it started from with --base")
        said = against(tree, args.against, base)
        for line in said:
            print(line)
        return 1 if said else 0
    for old, new in args.rename:
        rename(tree, old, new)
        tree = Tree(args.e2e)
    sets = dict(tree.sets)
    for words in args.name:
        name, files = named(tree, sets, words)
        sets[name] = files
    sets, plans = plan(tree, sets)
    said = differences(tree, sets, plans)
    faults = held_twice(sets)
    if args.check:
        if args.driver:
            faults += compare_with_driver(tree, args.driver)
        for line in said + faults:
            print(line)
        if said:
            print("fold-inputs: not folded; run tests/e2e/fold-inputs.py")
        if said or faults:
            return 1
        print(f"fold-inputs: {len(tree.cases)} cases folded, {len(tree.sets)} named inputs")
        return 0
    write(tree, sets, plans)
    folded = Tree(args.e2e)
    for case in tree.cases:
        if folded.work(case) != tree.work(case):
            raise FoldError(f"the fold changed the work folder of {case}")
    for line in [line for line in said if line.startswith("inputs/")] + faults:
        print(line)
    print(f"fold-inputs: {len(said)} changes, {len(folded.sets)} named inputs")
    return 1 if faults else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--e2e", default=os.path.dirname(os.path.abspath(__file__)), help=argparse.SUPPRESS)
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--driver")
    parser.add_argument("--name", nargs="+", action="append", default=[], metavar="NAME CASE [PATH]")
    parser.add_argument("--rename", nargs=2, action="append", default=[], metavar=("OLD", "NEW"))
    parser.add_argument("--against")
    parser.add_argument("--base")
    try:
        return run(parser.parse_args())
    except (FoldError, subprocess.CalledProcessError) as error:
        print(f"fold-inputs: {error}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
