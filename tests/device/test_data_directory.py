"""The real `velquor` program on its data directory: one app per device, and a data directory
nobody else can redirect. Run with `users` to check it against a second user the test makes
(exit 77, a skip, where users cannot be made)."""
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import unittest

VELQUOR = os.environ.get("VELQUOR", "velquor")
# Outside any world: a list service where nothing listens, no network for the app to use.
ARGS = ["--network", "down", "--server-list-url", "https://127.0.0.1:1/vpn/list-v2.json"]
SKIP = 77


def start(data, **kw):
    return subprocess.Popen([VELQUOR, "--data-dir", data, *ARGS], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)


def run(data, commands="quit\n", user=None):
    """Runs the app to its end; returns (exit status, stdout, stderr)."""
    p = start(data, user=user)
    out, err = p.communicate(commands, timeout=120)
    return p.returncode, out, err


def tree(root):
    """Every entry under `root` with what would show a write: kind, size, modification time."""
    seen = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            st = os.lstat(os.path.join(folder, name))
            seen[os.path.relpath(os.path.join(folder, name), root)] = (
                st.st_mode, st.st_size, st.st_mtime_ns)
    return seen


class DataDirectoryTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="velquor-data-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        self.data = os.path.join(self.scratch, "device")

    def test_a_second_app_on_the_device_is_refused_before_it_touches_anything(self):
        first = start(self.data)
        self.addCleanup(first.kill)
        # Running once it has said where it lives.
        self.assertTrue(first.stdout.readline().startswith("device: data "))
        before = tree(self.data)
        rc, out, err = run(self.data)
        self.assertNotEqual(rc, 0)
        self.assertEqual(err.splitlines(), [
            f"velquor: another app is running on the data directory {self.data}; "
            "a device runs one app at a time"])
        self.assertEqual(out, "")
        self.assertEqual(tree(self.data), before, "the refused app wrote nothing")
        first.communicate("quit\n", timeout=120)
        self.assertEqual(first.returncode, 0)
        # Once the first has ended, the device is free again.
        rc, out, err = run(self.data)
        self.assertEqual(rc, 0, err)

    def test_a_directory_others_may_change_is_refused_and_links_inside_are_not_followed(self):
        shared = os.path.join(self.scratch, "shared")
        os.mkdir(shared)
        os.chmod(shared, 0o777)
        rc, out, err = run(os.path.join(shared, "device"))
        self.assertNotEqual(rc, 0)
        self.assertIn(f"{shared} can be written by other users", err)
        self.assertEqual(os.listdir(shared), [], "nothing made inside")
        # Sticky, as /tmp is: an entry of our own in it is fine.
        os.chmod(shared, 0o1777)
        rc, out, err = run(os.path.join(shared, "device"))
        self.assertEqual(rc, 0, err)

        # A link planted for the system's VPN folder: never followed, its target never changed.
        rc, _, err = run(self.data)
        self.assertEqual(rc, 0, err)
        elsewhere = os.path.join(self.scratch, "elsewhere")
        os.mkdir(elsewhere, 0o755)
        vpn = os.path.join(self.data, "system", "vpn")
        shutil.rmtree(vpn, ignore_errors=True)
        os.symlink(elsewhere, vpn)
        rc, out, err = run(self.data)
        self.assertEqual(rc, 0, err)
        self.assertIn(f"{vpn} is a symbolic link", err)
        self.assertEqual(os.listdir(elsewhere), [])
        self.assertEqual(os.stat(elsewhere).st_mode & 0o7777, 0o755)
        self.assertTrue(os.path.islink(vpn))


class OtherUserTest(unittest.TestCase):
    """A second user of the machine, made for the test."""

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="velquor-users-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        self.name = f"vq{os.getpid()}"
        subprocess.run(["useradd", "--no-create-home", "--shell", "/usr/sbin/nologin",
                        self.name], check=True, capture_output=True)
        self.addCleanup(subprocess.run, ["userdel", self.name], capture_output=True)
        self.other = pwd.getpwnam(self.name)

    def test_a_directory_another_user_holds_is_refused(self):
        theirs = os.path.join(self.scratch, "theirs")
        os.mkdir(theirs, 0o755)
        os.chown(theirs, self.other.pw_uid, self.other.pw_gid)
        rc, _, err = run(os.path.join(theirs, "device"))
        self.assertNotEqual(rc, 0)
        self.assertIn(f"{theirs} belongs to another user", err)
        self.assertEqual(os.listdir(theirs), [])

        # In a sticky folder everyone may write, an entry another user made is theirs to swap.
        sticky = os.path.join(self.scratch, "sticky")
        os.mkdir(sticky)
        os.chmod(sticky, 0o1777)
        os.chmod(self.scratch, 0o755)
        planted = os.path.join(sticky, "device")
        subprocess.run(["setpriv", f"--reuid={self.other.pw_uid}", f"--regid={self.other.pw_gid}",
                        "--clear-groups", "mkdir", planted], check=True)
        rc, _, err = run(planted)
        self.assertNotEqual(rc, 0)
        self.assertIn("belongs to another user", err)
        # The same folder with an entry of our own: accepted.
        rc, _, err = run(os.path.join(sticky, "ours"))
        self.assertEqual(rc, 0, err)


def users_can_be_made():
    if os.geteuid() != 0:
        return "making a user needs root"
    for tool in ("useradd", "userdel", "setpriv"):
        if not shutil.which(tool):
            return f"no {tool} program"
    return None


if __name__ == "__main__":
    if sys.argv[1:] == ["users"]:
        why = users_can_be_made()
        if why:
            print(f"skipped: {why}")
            sys.exit(SKIP)
        sys.argv[1:] = ["OtherUserTest"]
    else:
        sys.argv[1:] = ["DataDirectoryTest"]
    unittest.main(verbosity=2)
