#!/usr/bin/python3
"""Where a desktop entry lands in the applications menus of Debian's
desktops, by the freedesktop menu rules (python3-xdg's parser): one line per
menu file, "MENU<TAB>SUBMENU/PATH" (every place it is listed, a place twice
when it is listed twice there) or "MENU<TAB>-" when it is not listed.
The user's folders come from XDG_DATA_HOME and XDG_CONFIG_HOME.

The parser looks for a menu's merged menus in "BASENAME-merged"
("gnome-applications-merged"), where the desktops look in
"applications-merged" whatever their menu file's prefix: each menu file is
read as "applications.menu" of a folder of its own.

    menu_check.py ENTRY_ID MENU_FILE...
"""

import os
import shutil
import sys
import tempfile

import xdg.Menu


def places(menu, entry_id, path=""):
    # Submenus through the tree: the parser's layout drops the submenus that
    # a <Merge type="all"/> brings in (Xfce's top level), not the desktops.
    for submenu in menu.Submenus:
        if submenu.Show is True:
            yield from places(submenu, entry_id, f"{path}/{submenu.getName()}")
    for item in menu.getEntries():
        if isinstance(item, xdg.Menu.MenuEntry) and item.DesktopFileID == entry_id:
            yield path or "/"


def main():
    entry_id, menus = sys.argv[1], sys.argv[2:]
    for name in menus:
        with tempfile.TemporaryDirectory(prefix="talora-menu-") as folder:
            menu = os.path.join(folder, "applications.menu")
            shutil.copyfile(name, menu)
            found = sorted(places(xdg.Menu.parse(menu), entry_id))
        print(f"{name}\t{','.join(found) if found else '-'}")


if __name__ == "__main__":
    main()
