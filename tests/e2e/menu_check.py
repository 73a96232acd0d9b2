#!/usr/bin/python3
"""Where a desktop entry lands in the applications menus of Debian's
desktops, by the freedesktop menu rules (python3-xdg's parser): one line per
menu file, "MENU<TAB>SUBMENU/PATH" or "MENU<TAB>-" when it is not listed.
The user's folders come from XDG_DATA_HOME and XDG_CONFIG_HOME.

    menu_check.py ENTRY_ID MENU_FILE...
"""

import sys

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
        found = sorted(set(places(xdg.Menu.parse(name), entry_id)))
        print(f"{name}\t{','.join(found) if found else '-'}")


if __name__ == "__main__":
    main()
