"""``python3 -m zor --version``: the package's and its library's version."""
from __future__ import annotations

import argparse
import sys
from typing import List, Optional

from . import __version__, library_version


def main(argv: Optional[List[str]] = None) -> int:
    """Answers --version; the package has no other command (zor-cli is the command line)."""
    parser = argparse.ArgumentParser(prog="python3 -m zor", description="Zor's bench monitor as a Python package.")
    parser.add_argument("--version", action="store_true", help="print the package's and libzor's versions")
    arguments = parser.parse_args(argv)
    if arguments.version:
        try:
            library = library_version()
        except (ImportError, OSError) as error:
            print(f"zor {__version__} (libzor: {error})", file=sys.stderr)
            return 1
        print(f"zor {__version__} (libzor {library})")
        return 0
    parser.print_help()
    return 0


if __name__ == "__main__":
    sys.exit(main())
