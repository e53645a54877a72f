#!/usr/bin/env python3
"""Tests of fold-inputs.py on small trees of cases, against the driver's copy.

  fold-inputs-test.py E2E_DRIVER [unittest arguments]
"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fold-inputs.py")
DRIVER = None


def snapshot(root):
    """Every entry below root: a file by its mode and bytes, a link by its target."""
    seen = {}
    for folder, dirs, names in os.walk(root):
        for name in dirs + names:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            if stat.S_ISLNK(info.st_mode):
                seen[os.path.relpath(path, root)] = ("link", os.readlink(path))
            elif stat.S_ISREG(info.st_mode):
                with open(path, "rb") as stream:
                    seen[os.path.relpath(path, root)] = (oct(info.st_mode & 0o7777), stream.read())
    return seen


def files_of(root):
    """The files below root as a run sees them: modes and bytes, links followed."""
    seen = {}
    for folder, _, names in os.walk(root, followlinks=True):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as stream:
                seen[os.path.relpath(path, root)] = (oct(os.stat(path).st_mode & 0o7777), stream.read())
    return seen


class Fixture(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.e2e = os.path.join(self.dir, "e2e")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def put(self, path, text, mode=0o644):
        target = os.path.join(self.e2e, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "w", encoding="utf-8") as stream:
            stream.write(text)
        os.chmod(target, mode)

    def case(self, name, files, inputs=None):
        self.put(f"cases/{name}/command", "true\n")
        if inputs is not None:
            self.put(f"cases/{name}/inputs", "".join(line + "\n" for line in inputs))
        for path, text in files.items():
            text, mode = text if isinstance(text, tuple) else (text, 0o644)
            self.put(f"cases/{name}/input/{path}", text, mode)

    def tool(self, *words, fails=False):
        done = subprocess.run(
            [sys.executable, TOOL, "--e2e", self.e2e, *words], capture_output=True, text=True, cwd=self.e2e
        )
        self.assertEqual(done.returncode != 0, fails, done.stdout + done.stderr)
        return done.stdout + done.stderr

    def work(self, case):
        """The case's work folder, as the driver copies it."""
        folder = os.path.join(self.dir, "work", case)
        shutil.rmtree(folder, ignore_errors=True)
        subprocess.run([DRIVER, "--copy-inputs", os.path.join(self.e2e, "cases", case), folder], check=True)
        return files_of(folder)

    def works(self):
        return {case: self.work(case) for case in sorted(os.listdir(os.path.join(self.e2e, "cases")))}

    def lines(self, case):
        path = os.path.join(self.e2e, "cases", case, "inputs")
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8") as stream:
            return stream.read().splitlines()


class FoldTest(Fixture):
    def make_cases(self):
        self.case("a", {"part.prt": "P", "top.qln": "T1", "tool.sh": ("#!/bin/sh\n", 0o755), "sub/x.txt": "X"})
        self.case("b", {"part.prt": "P", "top.qln": "T2", "tool.sh": ("#!/bin/sh\n", 0o755), "sub/x.txt": "X"})
        # Same bytes as the others' tool.sh, but not executable: another file.
        self.case("c", {"part.prt": "P", "tool.sh": "#!/bin/sh\n", "own.txt": "C"})
        self.case("d", {"top.qln": "T2"})
        # A link stays as it is, though its bytes are the others' part.prt.
        self.put("elsewhere/part.prt", "P")
        os.symlink("../../../elsewhere/part.prt", os.path.join(self.e2e, "cases/d/input/part.prt"))
        self.case("e", {})

    def test_fold_keeps_every_work_folder_and_a_second_fold_changes_nothing(self):
        self.make_cases()
        before = self.works()
        self.assertIn("not folded", self.tool("--check", fails=True))
        self.tool()
        self.assertEqual(self.works(), before)
        folded = snapshot(self.e2e)
        self.assertIn("5 cases folded", self.tool("--check", "--driver", DRIVER))
        self.tool()
        self.assertEqual(snapshot(self.e2e), folded)

        # Each shared file is held once, by a named input; what differs stays in the case.
        held = [path for path in folded if path.startswith("cases/") and "/input/" in path]
        self.assertEqual(
            sorted(held),
            ["cases/a/input/top.qln", "cases/c/input/own.txt", "cases/c/input/tool.sh", "cases/d/input/part.prt"],
        )
        self.assertEqual(folded["cases/d/input/part.prt"], ("link", "../../../elsewhere/part.prt"))
        named = {path: folded[path][0] for path in folded if path.startswith("inputs/")}
        self.assertEqual(
            named,
            {"inputs/part/part.prt": "0o644", "inputs/top/top.qln": "0o644", "inputs/x/sub/x.txt": "0o644", "inputs/x/tool.sh": "0o755"},
        )
        self.assertEqual([self.lines(case) for case in "abcde"], [["part", "x"], ["part", "top", "x"], ["part"], ["top"], []])

    def test_link_into_the_cases_stops_the_fold(self):
        self.case("a", {"part.prt": "P"})
        self.case("b", {"part.prt": "P"})
        os.symlink("../../a/input/part.prt", os.path.join(self.e2e, "cases/b/input/link.prt"))
        before = snapshot(self.e2e)
        self.assertIn("cases/b/input/link.prt links to a file that a fold may move", self.tool(fails=True))
        self.assertEqual(snapshot(self.e2e), before)

    def test_check_names_what_a_fold_would_change(self):
        self.make_cases()
        self.tool()
        self.put("cases/e/input/part.prt", "P")
        said = self.tool("--check", fails=True)
        self.assertIn("cases/e/inputs: would be", said)
        self.assertIn("cases/e/input: would hold nothing", said)

    def test_named_input_of_one_case_goes_back_into_it(self):
        self.case("a", {"part.prt": "P", "top.qln": "T"})
        self.case("b", {"part.prt": "P"})
        self.tool()
        os.remove(os.path.join(self.e2e, "cases/b/inputs"))
        self.put("cases/b/input/part.prt", "changed")
        before = self.works()
        said = self.tool("--check", fails=True)
        self.assertIn("would go back into the one case that uses it", said)
        self.tool()
        self.assertEqual(self.works(), before)
        self.assertEqual(os.listdir(os.path.join(self.e2e, "inputs")), [])
        self.assertEqual(sorted(os.listdir(os.path.join(self.e2e, "cases/a/input"))), ["part.prt", "top.qln"])

    def test_file_no_case_receives_leaves_its_named_input(self):
        self.case("a", {"p.prt": "P", "q.prt": "Q"})
        self.case("b", {"p.prt": "P", "q.prt": "Q"})
        self.tool()
        (name,) = os.listdir(os.path.join(self.e2e, "inputs"))
        self.put("cases/a/input/q.prt", "A")
        self.put("cases/b/input/q.prt", "B")
        before = self.works()
        self.assertIn(f"inputs/{name}: would lose q.prt", self.tool("--check", fails=True))
        self.tool()
        self.assertEqual(self.works(), before)
        self.assertEqual(os.listdir(os.path.join(self.e2e, "inputs", name)), ["p.prt"])

    def test_named_and_renamed_inputs(self):
        self.case("a", {"p.prt": "P", "q.prt": "Q", "own.txt": "A"})
        self.case("b", {"p.prt": "P", "q.prt": "Q", "top.qln": "T"})
        self.case("c", {"p.prt": "P"})
        before = self.works()
        self.tool("--name", "parts", "b", "p.prt", "q.prt")
        self.assertEqual(self.lines("a"), ["parts"])
        self.assertEqual(self.lines("c"), ["parts/p.prt"])
        self.tool("--rename", "parts", "pq")
        self.assertEqual([self.lines(case) for case in "abc"], [["pq"], ["pq"], ["pq/p.prt"]])
        self.assertEqual(self.works(), before)
        self.tool("--rename", "pq", "../x", fails=True)

    def test_layers_give_what_the_driver_copies(self):
        # A later line replaces what an earlier one gave, the case's own file
        # replaces both, with its own mode.
        self.put("inputs/base/a.prt", "base a")
        self.put("inputs/base/b.prt", "base b")
        self.put("inputs/base/sub/c.txt", "base c")
        self.put("inputs/top/b.prt", "top b")
        self.put("inputs/top/d.prt", "top d")
        self.case("one", {"a.prt": ("own a", 0o755)}, ["base", "top/b.prt", "top/d.prt"])
        self.case("two", {}, ["base", "top"])
        self.case("three", {}, ["base/sub", "top/d.prt"])
        self.assertEqual(
            self.work("one"),
            {"a.prt": ("0o755", b"own a"), "b.prt": ("0o644", b"top b"), "sub/c.txt": ("0o644", b"base c"), "d.prt": ("0o644", b"top d")},
        )
        self.assertEqual(self.work("three"), {"sub/c.txt": ("0o644", b"base c"), "d.prt": ("0o644", b"top d")})
        # The tool reads them so too: its fold leaves the driver's copies as
        # they are, and then the two read the same.
        before = self.works()
        self.tool()
        self.assertEqual(self.works(), before)
        self.tool("--check", "--driver", DRIVER)

    def test_inputs_named_wrongly_fail(self):
        self.case("a", {}, ["missing"])
        self.assertIn("cases/a/inputs names >missing<", self.tool("--check", fails=True))


class MergeTest(Fixture):
    def git(self, *words, fails=False):
        done = subprocess.run(
            ["git", "-c", "user.name=t", "-c", "user.email=t@t", "-C", self.dir, *words], capture_output=True, text=True
        )
        self.assertEqual(done.returncode != 0, fails, done.stdout + done.stderr)

    def setUp(self):
        # Three cases alike; a branch takes a file out of one, changes one
        # file of another and adds a case; meanwhile the cases are folded.
        super().setUp()
        for case in "abc":
            self.case(case, {"p.prt": "P", "q.prt": "Q"})
        self.git("init", "-q", "-b", "main")
        self.git("add", "-A")
        self.git("commit", "-q", "-m", "cases")
        self.git("checkout", "-q", "-b", "theirs")
        os.remove(os.path.join(self.e2e, "cases/a/input/q.prt"))
        self.put("cases/b/input/p.prt", "changed")
        self.case("d", {"p.prt": "P", "q.prt": "Q"})
        self.git("add", "-A")
        self.git("commit", "-q", "-m", "their cases")
        self.git("checkout", "-q", "main")
        self.tool()
        self.git("add", "-A")
        self.git("commit", "-q", "-m", "folded")

    def test_merge_as_the_help_says_gives_every_case_its_files(self):
        self.git("merge", "--no-commit", "-s", "recursive", "-X", "no-renames", "theirs", fails=True)
        self.git("add", "e2e/cases/b/input/p.prt")
        said = self.tool("--against", "theirs", fails=True)
        self.assertEqual(said, "cases/a: the work folder is not the one theirs gives it: +q.prt\n")
        shutil.rmtree(os.path.join(self.e2e, "cases/a/input"), ignore_errors=True)
        os.remove(os.path.join(self.e2e, "cases/a/inputs"))
        self.git("checkout", "theirs", "--", "e2e/cases/a/input")
        self.tool("--against", "theirs")
        self.tool()
        self.tool("--against", "theirs")
        self.tool("--check")
        self.assertEqual(self.lines("d"), self.lines("c"))

    def test_change_carried_over_to_a_named_input_is_found(self):
        # What a merge that takes b's copy of p.prt for the named input's does.
        self.git("merge", "--no-commit", "-s", "recursive", "-X", "no-renames", "theirs", fails=True)
        self.git("add", "e2e/cases/b/input/p.prt")
        (named,) = os.listdir(os.path.join(self.e2e, "inputs"))
        self.put(f"inputs/{named}/p.prt", "changed")
        said = self.tool("--against", "theirs", fails=True)
        self.assertEqual(
            said,
            "cases/a: the work folder is not the one theirs gives it: +q.prt ~p.prt\n"
            "cases/c: the work folder is not the one HEAD gives it: ~p.prt\n",
        )

    def test_merged_branch_needs_its_base(self):
        self.git("merge", "-q", "-s", "recursive", "-X", "no-renames", "theirs", fails=True)
        self.git("add", "-A")
        self.git("commit", "-q", "-m", "merged")
        self.assertIn("is merged already", self.tool("--against", "theirs", fails=True))


if __name__ == "__main__":
    DRIVER = os.path.abspath(sys.argv.pop(1))
    unittest.main()
