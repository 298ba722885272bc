"""The default world seen through ordinary programs: ping, dig, getent, openssl, curl, openvpn."""
import json
import re
import unittest
import uuid

import worldtest


def rtts(ping_output):
    return [float(m) for m in re.findall(r"time=([\d.]+) ms", ping_output)]


class DefaultWorldTest(worldtest.DelayChecks, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        worldtest.need_root(cls)
        cls.world = worldtest.World()
        cls.layout = cls.world.layout

    @classmethod
    def tearDownClass(cls):
        cls.world.close()

    def test_ping_sees_each_configured_echo_delay(self):
        targets = [(s["address"], s["echo_ms"]) for s in self.layout["servers"]]
        targets += [(r["address"], r["delay_ms"]) for r in self.layout["resolvers"]
                    if r["address"] in ("2620:fe::fe", "195.46.39.39")]
        # A deadline (-w), not a reply timeout (-W): once a reply has come, ping waits only twice
        # the slowest round trip for the last one, which a busy machine can exceed; with a
        # deadline it waits for all four until then. An address that drops is given 3 s.
        results = self.world.run_many(
            [["ping", "-n", "-c", "4", "-i", "0.1", "-w", "3" if delay == "drop" else "60", addr]
             for addr, delay in targets])
        for (addr, delay), r in zip(targets, results):
            with self.subTest(addr=addr, delay=delay):
                times = rtts(r["out"])
                if delay == "drop":
                    self.assertEqual(times, [], r["out"])
                else:
                    self.assertEqual(len(times), 4, r["out"] + r["err"])
                    # The fastest of four: other work on the machine only ever adds.
                    self.assertDelay(min(times), delay)

    def test_resolvers_answer_after_their_delay_and_log_the_query(self):
        name = f"q-{uuid.uuid4().hex[:8]}.example"
        cases = [("1.1.1.1", "A", []), ("77.88.8.88", "A", []),
                 ("2620:fe::fe", "AAAA", ["+tcp"]), ("195.46.39.39", "A", [])]
        results = self.world.run_many(
            [["dig", f"@{addr}", name, qtype, "+tries=1", "+time=2", *opts]
             for addr, qtype, opts in cases])
        answers = self.layout["answers"]
        for (addr, qtype, opts), r in zip(cases, results):
            delay = next(x["delay_ms"] for x in self.layout["resolvers"] if x["address"] == addr)
            with self.subTest(addr=addr):
                log = [e for e in self.world.log(addr) if e.get("name") == name]
                self.assertEqual(len(log), 1, log)
                self.assertEqual(log[0]["type"], qtype)
                self.assertEqual(log[0]["transport"], "tcp" if opts else "udp")
                if delay == "drop":
                    self.assertNotEqual(r["rc"], 0)
                    self.assertFalse(log[0]["answered"])
                    continue
                self.assertEqual(r["rc"], 0, r["err"])
                want = answers["default6" if qtype == "AAAA" else "default4"]
                self.assertRegex(r["out"], rf"{re.escape(name)}\.\s+\d+\s+IN\s+{qtype}\s+{want}")
                took = int(re.search(r"Query time: (\d+) msec", r["out"]).group(1))
                self.assertDelay(took, delay)

    def test_stub_follows_the_forwarding_control(self):
        default = self.layout["device"]["resolver"]

        def resolve_via_stub(name):
            r = self.world.run("getent", "hosts", name)
            self.assertEqual(r["rc"], 0, r["err"])
            return [a for a in (default, "1.1.1.1", "9.9.9.9")
                    if any(e.get("name") == name for e in self.world.log(a))]

        def control(servers, domains):
            # The system's own forwarding writes the stub's file; it returns once the stub read it.
            log = self.world.read("dnsmasq.log") or ""
            r = self.world.run(worldtest.DNS_FORWARDING_PROBE, ",".join(servers), ",".join(domains))
            self.assertEqual(r["rc"], 0, r["err"])
            self.assertIn("DNS forwarding: ", r["err"])
            worldtest.wait_for_stub_reload(self, self.world, log)

        tag = uuid.uuid4().hex[:8]
        self.assertEqual(resolve_via_stub(f"a-{tag}.example"), [default])
        try:
            control(["1.1.1.1"], [])
            self.assertEqual(resolve_via_stub(f"b-{tag}.example"), ["1.1.1.1"])
            # Match domains go to the chosen resolver, other names still to the default one.
            control(["9.9.9.9"], ["com"])
            self.assertEqual(resolve_via_stub(f"c-{tag}.com"), ["9.9.9.9"])
            self.assertEqual(resolve_via_stub(f"d-{tag}.org"), [default])
        finally:
            control([], [])
        self.assertEqual(resolve_via_stub(f"e-{tag}.example"), [default])

    def test_service_is_verified_and_its_list_decrypts_to_the_world_configurations(self):
        host = worldtest.settings()["server_list_host"]
        ca = f"{self.world.state}/ca.pem"
        tls, listing = self.world.run_many([
            ["openssl", "s_client", "-verify_return_error", "-CAfile", ca, "-servername", host,
             "-connect", f"{host}:443"],
            ["curl", "-sS", "--fail", "--cacert", ca, f"https://{host}/vpn/list-v2.json"]])
        self.assertEqual(tls["rc"], 0, tls["err"])
        self.assertIn("Verify return code: 0 (ok)", tls["out"])
        self.assertEqual(listing["rc"], 0, listing["err"])
        items = json.loads(listing["out"])
        self.assertEqual([i["country"] for i in items], [s["country"] for s in self.layout["servers"]])
        self.assertEqual([i["ip"] for i in items], [s["address"] for s in self.layout["servers"]])
        self.assertEqual([i["is_free"] for i in items],
                         ["true" if s["is_free"] else "false" for s in self.layout["servers"]])
        st = worldtest.settings()
        key = st["server_config_key"].encode().hex()
        iv = st["server_config_iv"].encode().hex()
        plain = [self.world.run("openssl", "enc", "-d", "-aes-256-cbc", "-K", key, "-iv", iv,
                                "-base64", "-A", input=i["conf"]) for i in items]
        world = json.loads(self.world.read("world.json"))
        for item, server, r in zip(items, world["servers"], plain):
            with self.subTest(country=item["country"]):
                self.assertEqual(r["rc"], 0)
                self.assertEqual(r["out"], self.world.read(f"vpn/{server['slug']}/client.ovpn"))
                lines = r["out"].splitlines()
                for line in ("client", "dev tun", f"remote {server['address']} 1194",
                             "cipher AES-256-GCM", "<ca>", "<cert>", "<key>"):
                    self.assertIn(line, lines)
                self.assertFalse([l for l in lines if re.match(
                    r"(up|down|script-security|route-up|ipchange|tls-verify|learn-address)\b", l)])
                flag = self.world.run("curl", "-sS", "--fail", "-o", "/dev/null", "-w",
                                      "%{content_type} %{size_download}", item["flag_url_big"])
                self.assertEqual(flag["rc"], 0, flag["err"])
                self.assertTrue(flag["out"].startswith("image/png "), flag["out"])

    def test_documents_for_tests(self):
        host = worldtest.settings()["server_list_host"]
        fmt = "\n%{http_code} %{size_download}"
        paths = ["status-500", "not-array", "broken", "slow", "huge"]
        results = self.world.run_many(
            [["curl", "-sS", "-w", fmt, "-o", "/dev/null" if p == "huge" else "-",
              f"https://{host}/test/{p}.json"] for p in paths], timeout=60)
        got = {}
        for p, r in zip(paths, results):
            self.assertEqual(r["rc"], 0, r["err"])
            body, _, tail = r["out"].rpartition("\n")
            status, size = tail.split()
            got[p] = (int(status), body, int(size), r["seconds"])
        listing = json.loads(self.world.read("list-v2.json"))
        self.assertEqual(got["status-500"][0], 500)
        self.assertEqual(json.loads(got["status-500"][1]), listing)
        self.assertIsInstance(json.loads(got["not-array"][1]), dict)
        with self.assertRaises(ValueError):
            json.loads(got["broken"][1])
        self.assertEqual(json.loads(got["slow"][1]), listing)
        self.assertGreaterEqual(got["slow"][3], self.layout["service"]["slow_ms"] / 1000)
        self.assertEqual(got["huge"][:1] + got["huge"][2:3],
                         (200, self.layout["service"]["huge_bytes"]))

    def test_openvpn_client_reaches_the_service_behind_the_tunnel(self):
        st = worldtest.settings()
        server = next(s for s in self.layout["servers"] if s.get("openvpn"))
        index = [s for s in self.layout["servers"] if s.get("openvpn")].index(server) + 1
        tunnel = f"198.18.{index}.1"
        script = f"""
            set -u
            host={st['server_list_host']}
            dir=$(mktemp -d)
            trap 'kill $(cat $dir/pid) 2>/dev/null; rm -rf $dir' EXIT
            curl -sS --fail https://$host/vpn/list-v2.json |
              python3 -c 'import json,sys; print([i["conf"] for i in json.load(sys.stdin)
                          if i["country"] == sys.argv[1]][0])' '{server["country"]}' |
              openssl enc -d -aes-256-cbc -K {st['server_config_key'].encode().hex()} \\
                -iv {st['server_config_iv'].encode().hex()} -base64 -A > $dir/client.ovpn
            echo "direct: $(timeout 3 bash -c 'exec 3<>/dev/tcp/{tunnel}/7; head -1 <&3')"
            openvpn --config $dir/client.ovpn --dev tun --log $dir/log --writepid $dir/pid --daemon
            for i in $(seq 150); do
              grep -q 'Initialization Sequence Completed' $dir/log && break; sleep 0.1
            done
            echo "tunnel: $(timeout 3 bash -c 'exec 3<>/dev/tcp/{tunnel}/7; head -1 <&3')"
        """
        r = self.world.sh(script, timeout=25)
        self.assertEqual(r["rc"], 0, r["err"])
        self.assertIn("direct: \n", r["out"])
        self.assertIn(f"tunnel: hello from {server['country']}\n", r["out"])


if __name__ == "__main__":
    unittest.main()
