#!/usr/bin/env python3
"""Generates run_front_end/text/unicode_tables.inc from the Unicode Character Database.

    python3 tools/generate_unicode_tables.py [UCD_DIR]           write the table source
    python3 tools/generate_unicode_tables.py --check [UCD_DIR]   compare, change nothing

UCD_DIR holds UnicodeData.txt and DerivedCoreProperties.txt (default /usr/share/unicode,
Debian's unicode-data package). The output holds two tables of sorted, disjoint,
non-adjacent inclusive code-point ranges:

  kPrintableRanges        every assigned code point except the general categories
                          Cc, Cf, Cs, Co, Zl, Zp, and Zs other than U+0020 (the blank);
                          unassigned code points (Cn) are absent from UnicodeData.txt and
                          so are never printable
  kGraphemeExtendRanges   the code points with the Grapheme_Extend property

The output depends only on the two input files, so the same database always gives the
same bytes. With --check the source is generated in memory and compared with the file
in the tree: exit status 0 when identical, 1 when different (or missing), 2 when the
database cannot be read.
"""

import argparse
import re
import sys
from pathlib import Path

REPO_ROOT = Path(__file__).resolve().parent.parent
DEFAULT_UCD = Path("/usr/share/unicode")
DEFAULT_OUTPUT = REPO_ROOT / "run_front_end" / "text" / "unicode_tables.inc"

MAX_CODE_POINT = 0x10FFFF
NOT_PRINTABLE_CATEGORIES = {"Cc", "Cf", "Cs", "Co", "Zl", "Zp", "Zs"}
BLANK = 0x20
RANGES_PER_LINE = 4


class UcdError(Exception):
    pass


def read_lines(path):
    try:
        return path.read_text(encoding="utf-8").splitlines()
    except OSError as error:
        raise UcdError(f"cannot read {path}: {error.strerror}") from error


def parse_code_point(text, path, line_number):
    try:
        value = int(text, 16)
    except ValueError:
        raise UcdError(f"{path}:{line_number}: bad code point {text!r}") from None
    if not 0 <= value <= MAX_CODE_POINT:
        raise UcdError(f"{path}:{line_number}: code point {text} out of range")
    return value


def ucd_version(ucd_dir):
    """The version named in the first line of DerivedCoreProperties.txt."""
    path = ucd_dir / "DerivedCoreProperties.txt"
    lines = read_lines(path)
    match = re.match(r"#\s*DerivedCoreProperties-(\d+\.\d+\.\d+)\.txt", lines[0] if lines else "")
    if not match:
        raise UcdError(f"{path}: no version in the first line")
    return match.group(1)


def printable_code_points(ucd_dir):
    """Yields (first, last) for every run of printable code points in UnicodeData.txt.

    A pair of entries whose names end in ", First>" and ", Last>" stands for the whole
    range between them, with the category of the pair.
    """
    path = ucd_dir / "UnicodeData.txt"
    range_start = None
    for line_number, line in enumerate(read_lines(path), start=1):
        if not line.strip():
            continue
        fields = line.split(";")
        if len(fields) < 3:
            raise UcdError(f"{path}:{line_number}: too few fields")
        code_point = parse_code_point(fields[0], path, line_number)
        name, category = fields[1], fields[2]
        if name.endswith(", First>"):
            if range_start is not None:
                raise UcdError(f"{path}:{line_number}: range start inside a range")
            range_start = (code_point, category)
            continue
        first = last = code_point
        if name.endswith(", Last>"):
            if range_start is None or range_start[1] != category:
                raise UcdError(f"{path}:{line_number}: range end without a matching start")
            first = range_start[0]
            range_start = None
        elif range_start is not None:
            raise UcdError(f"{path}:{line_number}: range start without an end")
        if category in NOT_PRINTABLE_CATEGORIES and not (category == "Zs" and first == BLANK):
            continue
        yield first, last
    if range_start is not None:
        raise UcdError(f"{path}: range start without an end at the end of the file")


def property_ranges(ucd_dir, file_name, property_name):
    """Yields (first, last) for every line of a property file that names the property."""
    path = ucd_dir / file_name
    found = False
    for line_number, line in enumerate(read_lines(path), start=1):
        data = line.split("#", 1)[0].strip()
        if not data:
            continue
        fields = [field.strip() for field in data.split(";")]
        if len(fields) != 2 or fields[1] != property_name:
            continue
        found = True
        bounds = fields[0].split("..")
        first = parse_code_point(bounds[0], path, line_number)
        last = parse_code_point(bounds[-1], path, line_number)
        if first > last or len(bounds) > 2:
            raise UcdError(f"{path}:{line_number}: bad range {fields[0]}")
        yield first, last
    if not found:
        raise UcdError(f"{path}: no code point has the property {property_name}")


def merge(ranges):
    """Sorted, disjoint, non-adjacent ranges covering exactly the given ones."""
    merged = []
    for first, last in sorted(ranges):
        if merged and first <= merged[-1][1] + 1:
            merged[-1][1] = max(merged[-1][1], last)
        else:
            merged.append([first, last])
    return [tuple(item) for item in merged]


def format_table(name, comment, ranges):
    lines = [f"// {comment}", f"inline constexpr CodePointRange {name}[] = {{"]
    for start in range(0, len(ranges), RANGES_PER_LINE):
        chunk = ranges[start : start + RANGES_PER_LINE]
        lines.append("    " + " ".join(f"{{0x{first:06X}, 0x{last:06X}}}," for first, last in chunk))
    lines.append("};")
    return "\n".join(lines) + "\n"


def generate(ucd_dir):
    version = ucd_version(ucd_dir)
    printable = merge(printable_code_points(ucd_dir))
    extend = merge(property_ranges(ucd_dir, "DerivedCoreProperties.txt", "Grapheme_Extend"))
    header = (
        "// Character classes of the debug text rendering, from the Unicode Character\n"
        f"// Database {version} (UnicodeData.txt, DerivedCoreProperties.txt).\n"
        "//\n"
        "// Generated by tools/generate_unicode_tables.py; do not edit by hand. Regenerate with\n"
        "//     python3 tools/generate_unicode_tables.py\n"
        "// Included by unicode_classes.cpp, which defines CodePointRange: inclusive first and\n"
        "// last code point. Each table is sorted, and its ranges neither overlap nor touch.\n"
    )
    printable_comment = (
        f"Printable: {len(printable)} ranges. Every assigned code point except the general "
        "categories\n// Cc, Cf, Cs, Co, Zl, Zp, and Zs other than U+0020."
    )
    extend_comment = f"Grapheme_Extend: {len(extend)} ranges."
    return "\n".join(
        [
            header,
            format_table("kPrintableRanges", printable_comment, printable),
            format_table("kGraphemeExtendRanges", extend_comment, extend),
        ]
    )


def main(argv):
    parser = argparse.ArgumentParser(
        description="Generate the printable and Grapheme_Extend code-point tables."
    )
    parser.add_argument(
        "ucd_dir",
        nargs="?",
        type=Path,
        default=DEFAULT_UCD,
        help=f"directory of the Unicode Character Database (default {DEFAULT_UCD})",
    )
    parser.add_argument(
        "--output",
        type=Path,
        default=DEFAULT_OUTPUT,
        help="table source to write or check (default run_front_end/text/unicode_tables.inc)",
    )
    parser.add_argument(
        "--check",
        action="store_true",
        help="compare the generated source with the file; exit 1 when they differ",
    )
    args = parser.parse_args(argv)

    try:
        text = generate(args.ucd_dir)
    except UcdError as error:
        print(f"generate_unicode_tables: {error}", file=sys.stderr)
        return 2
    data = text.encode("utf-8")

    if args.check:
        try:
            current = args.output.read_bytes()
        except OSError as error:
            print(f"generate_unicode_tables: cannot read {args.output}: {error.strerror}",
                  file=sys.stderr)
            return 1
        if current != data:
            print(
                f"generate_unicode_tables: {args.output} differs from the tables generated "
                f"from {args.ucd_dir}; run python3 tools/generate_unicode_tables.py",
                file=sys.stderr,
            )
            return 1
        print(f"generate_unicode_tables: {args.output} is up to date")
        return 0

    args.output.write_bytes(data)
    print(f"generate_unicode_tables: wrote {args.output}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
