#!/usr/bin/env python3
# Run as root by `make install`: hands back to the tree's owner what root wrote in the build tree
# during the install. Standard input lists, as "device:inode" words, what root owned there before;
# only root-owned folders, and files with a single link, that are not in that list change hands. The
# walk goes by folder descriptors and follows no link, so no name in the tree leads it elsewhere.
#   HandBack.py UID:GID PATH... < before
import os
import stat
import sys


def hand_back(name, dir_fd, owner, before):
    try:
        found = os.stat(name, dir_fd=dir_fd, follow_symlinks=False)
    except FileNotFoundError:
        return True
    if found.st_uid != 0 or f"{found.st_dev}:{found.st_ino}" in before:
        return True
    if not stat.S_ISDIR(found.st_mode) and found.st_nlink != 1:
        return True
    try:
        os.chown(name, owner[0], owner[1], dir_fd=dir_fd, follow_symlinks=False)
    except OSError as error:
        print(f"cannot hand back {name}: {error.strerror}", file=sys.stderr)
        return False
    return True


def main():
    owner = tuple(int(part) for part in sys.argv[1].split(":"))
    before = set(sys.stdin.read().split())
    done = True
    for top in sys.argv[2:]:
        done = hand_back(top, None, owner, before) and done
        if not os.path.isdir(top) or os.path.islink(top):
            continue
        for folder, folders, files, folder_fd in os.fwalk(top, follow_symlinks=False):
            for name in folders + files:
                done = hand_back(name, folder_fd, owner, before) and done
    return 0 if done else 1


if __name__ == "__main__":
    sys.exit(main())
