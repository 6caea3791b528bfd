#!/usr/bin/env python3
"""The demo portal over HTTP: the login form's target, the game page's greeting, the remember-me
cookie, the events it writes, and what it refuses. Run: python3 demo/portal_test.py"""

import http.client
import os
import pathlib
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

PORTAL = pathlib.Path(__file__).resolve().parent / "portal.py"


class PortalTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.events = os.path.join(cls.folder.name, "events")
        port_file = os.path.join(cls.folder.name, "port")
        cls.process = subprocess.Popen(
            [sys.executable, str(PORTAL), "--port", "0", "--port-file", port_file,
             "--events", cls.events], stdout=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while not os.path.exists(port_file):
            if cls.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the portal did not start")
            time.sleep(0.05)
        with open(port_file, encoding="ascii") as port:
            cls.port = int(port.read())

    @classmethod
    def tearDownClass(cls):
        cls.process.terminate()
        cls.process.wait()
        cls.folder.cleanup()

    def request(self, method, path, body=None, headers=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        connection.request(method, path, body=body, headers=headers or {})
        response = connection.getresponse()
        text = response.read().decode("utf-8")
        connection.close()
        return response, text

    def post_login(self, fields):
        return self.request("POST", "/game", urllib.parse.urlencode(fields),
                            {"Content-Type": "application/x-www-form-urlencoded"})

    def test_login_form_posts_to_the_load_game_address(self):
        response, page = self.request("GET", "/login")
        self.assertEqual(response.status, 200)
        self.assertIn(f'<form method="post" action="client://loadgame|http://127.0.0.1:{self.port}'
                      '/game">', page)
        self.assertIn('src="/art/icon.svg"', page)

    def test_game_page_greets_the_posted_name_and_keeps_markup_out(self):
        cases = [
            ({"name": "Aria", "password": "x"}, "Aria"),
            ({"name": "<b>Mal</b>", "password": "x"}, "&lt;b&gt;Mal&lt;/b&gt;"),
            ({"name": "", "password": "x"}, "guest"),
            ({"name": "n" * 100}, "n" * 32),
        ]
        for fields, shown in cases:
            with self.subTest(fields=fields):
                response, page = self.post_login(fields)
                self.assertEqual(response.status, 200)
                self.assertIn(f'<b id="player">{shown}</b>', page)
                self.assertIn("<title>Tavrel - demo realm</title>", page)
                self.assertNotIn("<b>Mal</b>", page)

    def test_remember_me_sets_the_cookie_and_the_login_page_reads_it(self):
        response, _ = self.post_login({"name": "Aria Moon", "remember": "1"})
        cookie = response.getheader("Set-Cookie")
        self.assertTrue(cookie.startswith("tavrel_demo_name=Aria%20Moon;"), cookie)
        _, page = self.request("GET", "/login", headers={"Cookie": cookie.split(";")[0]})
        self.assertIn('value="Aria Moon"', page)
        self.assertIn("checked", page)

        response, _ = self.post_login({"name": "Aria"})
        self.assertIn("Max-Age=0", response.getheader("Set-Cookie"))

    def test_events_are_written_one_line_each(self):
        self.post_login({"name": "Evented", "remember": "1"})
        self.request("GET", "/event?what=game-page-shown&name=Evented")
        self.request("GET", "/event?what=typed&field=password&length=6")
        with open(self.events, encoding="utf-8") as events:
            lines = events.read().splitlines()
        self.assertIn("login name=Evented remember=1", lines)
        self.assertIn("game-page-shown name=Evented", lines)
        self.assertIn("typed field=password length=6", lines)

    def test_refuses_what_it_does_not_serve(self):
        cases = [
            ("GET", "/art/../../CMakeLists.txt", 404),
            ("GET", "/art/%2e%2e/%2e%2e/demo/portal.svg", 404),
            ("GET", "/art/missing.svg", 404),
            ("GET", "/nothing", 404),
            ("POST", "/login", 404),
        ]
        for method, path, status in cases:
            with self.subTest(path=path):
                response, _ = self.request(method, path, body="" if method == "POST" else None)
                self.assertEqual(response.status, status)
        # A drawing that exists, outside the artwork folder.
        outside = os.path.join(self.folder.name, "outside.svg")
        with open(outside, "w", encoding="ascii") as svg:
            svg.write("<svg/>")
        art = PORTAL.parent.parent / "resources" / "art"
        response, _ = self.request("GET", "/art/" + os.path.relpath(outside, art))
        self.assertEqual(response.status, 404)

        response, _ = self.request("GET", "/art/icon.svg")
        self.assertEqual(response.status, 200)
        self.assertEqual(response.getheader("Content-Type"), "image/svg+xml")

    def test_refuses_a_body_too_large(self):
        response, _ = self.request("POST", "/game", body="name=" + "a" * (65 * 1024),
                                   headers={"Content-Type": "application/x-www-form-urlencoded"})
        self.assertEqual(response.status, 400)


if __name__ == "__main__":
    unittest.main()
