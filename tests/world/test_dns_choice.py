"""The DNS tab of the real `velquor` program, in a world, follows the user's entries and the
system: START applies what an own entry holds now and an edit of the applied entry reaches the
device at once; a stored choice naming no entry falls back to what the tab shows; when the system
cannot save a change the tab shows what the system still has, with an alert saying so."""
import os
import unittest

import worldtest
from test_vpn import label, shows

FIRST = """wait-for acceptButton 5
tap acceptButton
wait-for closeButton 5
tap closeButton
wait-for startButton 5
"""
# Adds an own entry on the Advanced tab; the popup probes it against the world's resolver there.
# Then back on the DNS tab.
ADD = """wait-for newAdvancedView 10
tap newAdvancedView
wait-for {button} 5
tap {button}
type nameTextField {name}
type dnsV4TextField {address}
tap okButton
wait-text 20 Custom DNS Latency Time
wait-text 10 --gone popUpView
wait-for newVelquorView 10
tap newVelquorView
wait-for startButton 5
"""
# Changes the first address of the Advanced tab's first card; then back on the DNS tab.
EDIT = """wait-for newAdvancedView 10
tap newAdvancedView
wait-for editButton 5
tap editButton
clear dnsV4TextField
type dnsV4TextField {address}
tap okButton
wait-text 20 Custom DNS Latency Time
wait-text 10 --gone popUpView
wait-for newVelquorView 10
tap newVelquorView
wait-for startButton 5
"""
# On the DNS tab.
CHOOSE = """wait-for selectDnsButton 5
tap selectDnsButton
tap {name}
"""
APPLIED = "wait-text 10 DNS forwarding: names under 1541 domains to {address}\n"
DEFAULT = "wait-text 10 DNS forwarding: every name to the default resolver\n"
CLOSE_RESULT = """wait-for closeButton 10
tap closeButton
wait-for startButton 5
"""
SHOW = "wait 1\nshow\n"


class DnsChoiceTest(worldtest.AppInWorldTest):
    def run_app(self, text):
        path = os.path.join(self.data.name, "script.txt")
        with open(path, "w") as f:
            f.write(text + "quit\n")
        r = self.world.run(worldtest.VELQUOR, "--data-dir", self.device(), "--network", "up",
                           "--script", path, timeout=worldtest.HANG_GUARD)
        self.assertEqual(r["rc"], 0, r["out"][-3000:] + r["err"][-2000:])
        return r

    def mount(self, arguments):
        r = self.world.sh("mount " + arguments)
        self.assertEqual(r["rc"], 0, r["err"])

    def device(self):
        return os.path.join(self.data.name, "device")

    def assertTab(self, screen, name, first, connection):
        self.assertEqual(label(screen, "selectedDnsLabel"), name, screen)
        self.assertEqual(label(screen, "dnsFirstTextField"), first, screen)
        self.assertEqual(label(screen, "connectionLabel"), connection, screen)

    def test_an_edited_own_entry_is_what_start_applies_and_an_applied_edit_reaches_the_device(self):
        r = self.run_app(FIRST + ADD.format(button="addCustomDnsButtonView", name="Answer",
                                            address="1.1.1.1")
                         + CHOOSE.format(name="Answer")
                         # Chosen, then edited before START.
                         + EDIT.format(address="9.9.9.9")
                         + "tap startButton\n"
                         + APPLIED.format(address="9.9.9.9") + CLOSE_RESULT + "show\n"
                         # Edited while applied: applied at once, and the tab shows it.
                         + EDIT.format(address="1.0.0.1") + APPLIED.format(address="1.0.0.1")
                         + SHOW)
        before, after = shows(r["out"])
        self.assertTab(before, "Answer", "9.9.9.9", "CONNECTED")
        self.assertTab(after, "Answer", "1.0.0.1", "CONNECTED")
        self.assertEqual(self.lookup("com"), {"1.0.0.1"})

        # The next launch shows what the device applies.
        r = self.run_app("wait-for startButton 10\nshow\n")
        self.assertTab(shows(r["out"])[0], "Answer", "1.0.0.1", "CONNECTED")

    def test_a_stored_choice_naming_a_deleted_entry_falls_back_to_what_the_tab_shows(self):
        self.run_app(FIRST + ADD.format(button="addCustomDnsButtonView", name="Home",
                                        address="1.1.1.1")
                     + CHOOSE.format(name="Home") + "tap startButton\n"
                     + APPLIED.format(address="1.1.1.1") + CLOSE_RESULT
                     + "tap startButton\n" + DEFAULT + CLOSE_RESULT
                     + CHOOSE.format(name="Open DNS")
                     + "wait-for newAdvancedView 10\ntap newAdvancedView\n"
                     + "wait-for removeButton 5\ntap removeButton\n"
                     + "wait-for acceptButton 5\ntap acceptButton\n")
        r = self.run_app("wait-for startButton 10\nshow\ntap startButton\n"
                         # The second START of a device brings the rating prompt first.
                         "wait-for maybeLaterButton 5\ntap maybeLaterButton\n"
                         + APPLIED.format(address="208.67.222.222") + CLOSE_RESULT + "show\n")
        shown, applied = shows(r["out"])
        self.assertTab(shown, "Open DNS", "208.67.222.222", "NOT CONNECTED")
        self.assertTab(applied, "Open DNS", "208.67.222.222", "CONNECTED")
        self.assertIn("208.67.222.222", self.lookup("com"))

    def test_a_change_the_system_cannot_save_leaves_the_tab_showing_what_the_system_has(self):
        self.run_app(FIRST + CHOOSE.format(name="Cloudflare DNS") + "tap startButton\n"
                     + APPLIED.format(address="1.1.1.1") + CLOSE_RESULT)
        vpn = os.path.join(self.device(), "system", "vpn")
        # The system's preferences on a file system mounted read-only, in the world's mounts.
        self.mount(f"--bind {vpn} {vpn}")
        self.mount(f"-o remount,ro,bind {vpn}")

        stop = "wait-for startButton 10\ntap startButton\nwait-for OK 10\nshow\ntap OK\n"
        r = self.run_app(stop)
        self.assertIn('phone: alert "Change Not Saved"', r["out"])
        self.assertRegex(r["out"], r'(?m)^\[Velquor\]: Save Error: Optional\(".+"\)$')
        screen = shows(r["out"])[0]
        self.assertTab(screen, "Cloudflare DNS", "1.1.1.1", "CONNECTED")
        self.assertRegex(screen, r'(?m)^\s*startButton \w+ title="STOP"')
        self.assertIn("1.1.1.1", self.lookup("com"))

        # Writable again: STOP takes it off; read-only again: START is refused and says so.
        self.mount(f"-o remount,rw,bind {vpn}")
        self.run_app("wait-for startButton 10\ntap startButton\n" + DEFAULT + CLOSE_RESULT)
        self.mount(f"-o remount,ro,bind {vpn}")
        r = self.run_app("wait-for startButton 10\ntap startButton\n"
                         "wait-for maybeLaterButton 5\ntap maybeLaterButton\n"
                         "wait-for OK 10\nshow\n")
        self.assertIn('phone: alert "Change Not Saved"', r["out"])
        self.assertEqual(label(shows(r["out"])[0], "connectionLabel"), "NOT CONNECTED")
        self.assertEqual(self.lookup("com"), {self.world.layout["device"]["resolver"]})


if __name__ == "__main__":
    unittest.main()
