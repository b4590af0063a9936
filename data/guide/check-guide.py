#!/usr/bin/env python3
"""Checks the usage guide as it is installed: one folder holding index.html
and the pictures it shows.

- the page is well formed: a doctype, lang="ja", a UTF-8 charset, a title,
  every element closed in order, no id twice;
- every link and picture inside the page resolves: a local file exists, an
  anchor (#name, also file#name) names an id of the page it points into;
- it is self-contained: nothing is loaded from elsewhere;
- the window's picture is a PNG of the window: 677 pixels wide, 421 plus a
  menu bar high, and the page states its width; given the program, the
  picture was taken after the program was last built (never a stale one);
- the face that the page's style sheet gives code and keys draws the
  backslash as a backslash (the Japanese faces draw it as the yen sign):
  the first of its faces that is installed, as a browser picks it, is asked
  for through fontconfig and the two characters are drawn with ImageMagick.

    check-guide.py [--program <built program>] <guide folder>

Exits 0 when all holds, 1 with one line per fault otherwise, 77 when the
picture was not made (the build found no X tools) so a test runner can skip;
under MIMOZA_REQUIRE_ALL=1 a missing picture or tool is a fault.
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
from html.parser import HTMLParser
from urllib.parse import unquote, urlsplit

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source",
        "track", "wbr"}
PICTURE = "window.png"
CLIENT_W, CLIENT_H = 677, 421
SKIP = 77


class Page(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.doctype = None
        self.stack = []
        self.faults = []
        self.ids = []
        self.refs = []  # (tag, attribute, value, line)
        self.attrs_of = {}  # first tag's attributes by name
        self.title = ""
        self.images = []  # (src, attrs, line)
        self.style = ""

    def handle_decl(self, decl):
        self.doctype = decl

    def handle_starttag(self, tag, attrs):
        line = self.getpos()[0]
        attrs = dict(attrs)
        self.attrs_of.setdefault(tag, attrs)
        if "id" in attrs:
            self.ids.append(attrs["id"])
        for name in ("href", "src"):
            if attrs.get(name) is not None:
                self.refs.append((tag, name, attrs[name], line))
        if tag == "img":
            self.images.append((attrs.get("src"), attrs, line))
        if tag not in VOID:
            self.stack.append((tag, line))

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag not in VOID:
            self.stack.pop()

    def handle_endtag(self, tag):
        line = self.getpos()[0]
        if tag in VOID:
            self.faults.append(f"line {line}: </{tag}> closes a void element")
            return
        if not self.stack or self.stack[-1][0] != tag:
            open_tag = self.stack[-1] if self.stack else ("nothing", 0)
            self.faults.append(f"line {line}: </{tag}> while <{open_tag[0]}> of line "
                               f"{open_tag[1]} is open")
            # Recover at the matching element, if any, to report once.
            for i in range(len(self.stack) - 1, -1, -1):
                if self.stack[i][0] == tag:
                    del self.stack[i:]
                    break
            return
        self.stack.pop()

    def handle_data(self, data):
        if self.stack and self.stack[-1][0] == "title":
            self.title += data
        if self.stack and self.stack[-1][0] == "style":
            self.style += data


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def parse(path):
    page = Page()
    with open(path, encoding="utf-8") as f:
        page.feed(f.read())
    page.close()
    return page


def families_for(style, element):
    """The font-family list of the last rule whose selectors name element."""
    families = None
    for selectors, body in re.findall(r"([^{}]+)\{([^{}]*)\}", re.sub(r"/\*.*?\*/", "", style,
                                                                     flags=re.S)):
        if element not in (part.strip() for part in selectors.split(",")):
            continue
        found = re.search(r"font-family\s*:\s*([^;]+)", body)
        if found:
            families = [name.strip().strip('"\'') for name in found.group(1).split(",")]
    return families


def private_home(work):
    """Where the font tools run: a home and working folder of their own, so
    that no cache or setting of whoever runs the check comes into play."""
    env = dict(os.environ, HOME=work, XDG_CACHE_HOME=os.path.join(work, ".cache"),
               XDG_CONFIG_HOME=os.path.join(work, ".config"),
               XDG_DATA_HOME=os.path.join(work, ".local", "share"))
    return {"env": env, "cwd": work}


def installed_face(family, home):
    """The font file fontconfig holds for family by that very name, or None."""
    out = subprocess.run(["fc-match", "-f", "%{family}\n%{file}", family], capture_output=True,
                         text=True, **home).stdout.split("\n")
    if len(out) < 2 or family.lower() not in (name.lower() for name in out[0].split(",")):
        return None
    return out[1]


def draws_backslash_as_yen(font_file, home):
    """Whether the face's backslash is not a backslash: a backslash runs from
    top left to bottom right, so its top right quarter is bare, while the yen
    sign that Japanese faces put there has both arms up."""
    # ImageMagick reads "\\" in a label as one backslash.
    pgm = subprocess.run(["convert", "-font", font_file, "-pointsize", "64", "label:\\\\",
                          "-trim", "+repage", "-depth", "8", "pgm:-"], capture_output=True,
                         check=True, **home).stdout
    header = pgm.split(maxsplit=4)
    width, height = int(header[1]), int(header[2])
    ink = [255 - value for value in header[4][-width * height:]]

    def quarter(left):
        columns = range(0, width // 2) if left else range(width - width // 2, width)
        return sum(ink[y * width + x] for y in range(height // 2) for x in columns)

    return quarter(left=False) > quarter(left=True) / 4


def check_code_face(style):
    """Faults of the face for code and keys, and why it could not be checked."""
    for tool in ("fc-match", "convert"):
        if not shutil.which(tool):
            return None, f"{tool} not found"
    faults = []
    with tempfile.TemporaryDirectory() as work:
        home = private_home(work)
        for element in ("code", "kbd"):
            families = families_for(style, element)
            if not families:
                faults.append(f"the style sheet gives <{element}> no font-family")
                continue
            face = next(((name, installed_face(name, home)) for name in families
                         if installed_face(name, home)), None)
            if face is None:
                faults.append(f"none of the faces for <{element}> is installed: "
                              f"{', '.join(families)}")
            elif draws_backslash_as_yen(face[1], home):
                faults.append(f"<{element}> is drawn in {face[0]}, which draws the backslash "
                              "as the yen sign")
    return faults, None


def check(folder, program=None):
    index = os.path.join(folder, "index.html")
    page = parse(index)
    faults = list(page.faults)
    for tag, line in page.stack:
        faults.append(f"line {line}: <{tag}> is never closed")
    if (page.doctype or "").strip().lower() != "doctype html":
        faults.append(f"the page does not start with <!DOCTYPE html> (saw {page.doctype!r})")
    if page.attrs_of.get("html", {}).get("lang") != "ja":
        faults.append("<html> has no lang=\"ja\"")
    if (page.attrs_of.get("meta", {}).get("charset") or "").lower() != "utf-8":
        faults.append("the first <meta> does not declare charset=\"utf-8\"")
    if not page.title.strip():
        faults.append("the page has no title")
    seen = set()
    for name in page.ids:
        if name in seen:
            faults.append(f"id \"{name}\" is used twice")
        seen.add(name)

    pages = {index: set(page.ids)}
    for tag, attribute, value, line in page.refs:
        where = f"line {line}: <{tag} {attribute}=\"{value}\">"
        parts = urlsplit(value)
        if parts.scheme or parts.netloc:
            # Links out are allowed to be followed by hand, never loaded.
            if tag != "a" or parts.scheme not in ("http", "https", "mailto"):
                faults.append(f"{where} loads something from outside the guide")
            continue
        target = index
        if parts.path:
            target = os.path.normpath(os.path.join(folder, unquote(parts.path)))
            if not target.startswith(os.path.abspath(folder) + os.sep):
                faults.append(f"{where} points outside the guide's folder")
                continue
            if not os.path.isfile(target):
                # A picture the build could not make is a skip, not a fault.
                if target != os.path.join(folder, PICTURE):
                    faults.append(f"{where} names a file that is not there")
                continue
        if parts.fragment:
            if target.endswith(".html") and target not in pages:
                pages[target] = set(parse(target).ids)
            if parts.fragment not in pages.get(target, set()):
                faults.append(f"{where} names an anchor that does not exist")

    shown = [(src, attrs, line) for src, attrs, line in page.images if src == PICTURE]
    if not shown:
        faults.append(f"the page does not show {PICTURE}")
    for src, attrs, line in page.images:
        if not attrs.get("alt"):
            faults.append(f"line {line}: <img src=\"{src}\"> has no alt text")
    picture = os.path.join(folder, PICTURE)
    if os.path.isfile(picture):
        size = png_size(picture)
        if size is None:
            faults.append(f"{PICTURE} is not a PNG")
        else:
            width, height = size
            if width != CLIENT_W or not CLIENT_H + 10 <= height <= CLIENT_H + 60:
                faults.append(f"{PICTURE} is {width}x{height}, want the window: {CLIENT_W} wide, "
                              f"{CLIENT_H} and a menu bar high")
            for _, attrs, line in shown:
                if attrs.get("width") != str(width):
                    faults.append(f"line {line}: the page gives {PICTURE} the width "
                                  f"{attrs.get('width')}, the picture is {width}")
        if program and os.path.getmtime(picture) < os.path.getmtime(program):
            faults.append(f"{PICTURE} is older than {program}: it is not this build's picture")
    code_faults, unchecked = check_code_face(page.style)
    faults += code_faults or []
    return faults, os.path.isfile(picture), unchecked


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", help="the built program the picture must be newer than")
    parser.add_argument("folder")
    args = parser.parse_args()
    folder = os.path.abspath(args.folder)
    faults, has_picture, unchecked = check(folder, args.program)
    required = os.environ.get("MIMOZA_REQUIRE_ALL") == "1"
    if not has_picture and required:
        faults.append(f"{PICTURE} was not made (MIMOZA_REQUIRE_ALL=1: required here)")
    if unchecked and required:
        faults.append(f"the face for code cannot be checked: {unchecked} "
                      "(MIMOZA_REQUIRE_ALL=1: required here)")
    for fault in faults:
        print(f"guide: {fault}", file=sys.stderr)
    if faults:
        return 1
    if not has_picture:
        print(f"SKIP: the links hold, but {PICTURE} was not made (no Xvfb, xdotool or "
              "ImageMagick when the build was configured)")
        return SKIP
    if unchecked:
        print(f"SKIP: the face for code cannot be checked: {unchecked}")
        return SKIP
    print("guide: links, anchors and picture hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
