/*
 * Translates a capability name into the position of its value in a compiled terminfo description.
 * The three tables mirror the file's boolean, number and string sections, and a name's index in
 * its table is the index of its value in that section. Order is therefore data: moving, inserting
 * or dropping a name makes the later lookups read some other capability's value. The lookup
 * functions share one linear search and differ only in the table they pass to it.
 */
#include "terminfo_capabilities.h"

#include <algorithm>

namespace run_front_end::terminfo {

// The positions the compiled format gives the standard capabilities (see
// tests/terminfo/derive_capability_order.py for where this order comes from).

const std::array<std::string_view, kBooleanCount> kBooleanNames = {
    "bw",   "am",   "xsb",   "xhp",  "xenl",  "eo",   "gn",    "hc",  "km",  "hs",
    "in",   "da",   "db",    "mir",  "msgr",  "os",   "eslok", "xt",  "hz",  "ul",
    "xon",  "nxon", "mc5i",  "chts", "nrrmc", "npc",  "ndscr", "ccc", "bce", "hls",
    "xhpa", "crxm", "daisy", "xvpa", "sam",   "cpix", "lpix"};

// As an example, "colors" stands at index 13, so its value is the fourteenth entry of the numbers
// section. The width of an entry, two or four bytes, does not affect this index.
const std::array<std::string_view, kNumberCount> kNumberNames = {
    "cols",  "it",    "lines", "lm",   "xmc",    "pb",    "vt",  "wsl",   "nlab",
    "lh",    "lw",    "ma",    "wnum", "colors", "pairs", "ncv", "bufsz", "spinv",
    "spinh", "maddr", "mjump", "mcs",  "mls",    "npins", "orc", "orl",   "orhi",
    "orvi",  "cps",   "widcs", "btns", "bitwin", "bitype"};

// Here "sgr0" is index 39, "setaf" 359 and "setab" 360. The array size is fixed by kStringCount:
// one name too many does not compile, but one too few does, and leaves an empty entry at the end
// with the names after the gap shifted down by one. Check known positions such as these after any
// edit.
const std::array<std::string_view, kStringCount> kStringNames = {
    "cbt",   "bel",    "cr",    "csr",   "tbc",     "clear", "el",     "ed",       "hpa",
    "cmdch", "cup",    "cud1",  "home",  "civis",   "cub1",  "mrcup",  "cnorm",    "cuf1",
    "ll",    "cuu1",   "cvvis", "dch1",  "dl1",     "dsl",   "hd",     "smacs",    "blink",
    "bold",  "smcup",  "smdc",  "dim",   "smir",    "invis", "prot",   "rev",      "smso",
    "smul",  "ech",    "rmacs", "sgr0",  "rmcup",   "rmdc",  "rmir",   "rmso",     "rmul",
    "flash", "ff",     "fsl",   "is1",   "is2",     "is3",   "if",     "ich1",     "il1",
    "ip",    "kbs",    "ktbc",  "kclr",  "kctab",   "kdch1", "kdl1",   "kcud1",    "krmir",
    "kel",   "ked",    "kf0",   "kf1",   "kf10",    "kf2",   "kf3",    "kf4",      "kf5",
    "kf6",   "kf7",    "kf8",   "kf9",   "khome",   "kich1", "kil1",   "kcub1",    "kll",
    "knp",   "kpp",    "kcuf1", "kind",  "kri",     "khts",  "kcuu1",  "rmkx",     "smkx",
    "lf0",   "lf1",    "lf10",  "lf2",   "lf3",     "lf4",   "lf5",    "lf6",      "lf7",
    "lf8",   "lf9",    "rmm",   "smm",   "nel",     "pad",   "dch",    "dl",       "cud",
    "ich",   "indn",   "il",    "cub",   "cuf",     "rin",   "cuu",    "pfkey",    "pfloc",
    "pfx",   "mc0",    "mc4",   "mc5",   "rep",     "rs1",   "rs2",    "rs3",      "rf",
    "rc",    "vpa",    "sc",    "ind",   "ri",      "sgr",   "hts",    "wind",     "ht",
    "tsl",   "uc",     "hu",    "iprog", "ka1",     "ka3",   "kb2",    "kc1",      "kc3",
    "mc5p",  "rmp",    "acsc",  "pln",   "kcbt",    "smxon", "rmxon",  "smam",     "rmam",
    "xonc",  "xoffc",  "enacs", "smln",  "rmln",    "kbeg",  "kcan",   "kclo",     "kcmd",
    "kcpy",  "kcrt",   "kend",  "kent",  "kext",    "kfnd",  "khlp",   "kmrk",     "kmsg",
    "kmov",  "knxt",   "kopn",  "kopt",  "kprv",    "kprt",  "krdo",   "kref",     "krfr",
    "krpl",  "krst",   "kres",  "ksav",  "kspd",    "kund",  "kBEG",   "kCAN",     "kCMD",
    "kCPY",  "kCRT",   "kDC",   "kDL",   "kslt",    "kEND",  "kEOL",   "kEXT",     "kFND",
    "kHLP",  "kHOM",   "kIC",   "kLFT",  "kMSG",    "kMOV",  "kNXT",   "kOPT",     "kPRV",
    "kPRT",  "kRDO",   "kRPL",  "kRIT",  "kRES",    "kSAV",  "kSPD",   "kUND",     "rfi",
    "kf11",  "kf12",   "kf13",  "kf14",  "kf15",    "kf16",  "kf17",   "kf18",     "kf19",
    "kf20",  "kf21",   "kf22",  "kf23",  "kf24",    "kf25",  "kf26",   "kf27",     "kf28",
    "kf29",  "kf30",   "kf31",  "kf32",  "kf33",    "kf34",  "kf35",   "kf36",     "kf37",
    "kf38",  "kf39",   "kf40",  "kf41",  "kf42",    "kf43",  "kf44",   "kf45",     "kf46",
    "kf47",  "kf48",   "kf49",  "kf50",  "kf51",    "kf52",  "kf53",   "kf54",     "kf55",
    "kf56",  "kf57",   "kf58",  "kf59",  "kf60",    "kf61",  "kf62",   "kf63",     "el1",
    "mgc",   "smgl",   "smgr",  "fln",   "sclk",    "dclk",  "rmclk",  "cwin",     "wingo",
    "hup",   "dial",   "qdial", "tone",  "pulse",   "hook",  "pause",  "wait",     "u0",
    "u1",    "u2",     "u3",    "u4",    "u5",      "u6",    "u7",     "u8",       "u9",
    "op",    "oc",     "initc", "initp", "scp",     "setf",  "setb",   "cpi",      "lpi",
    "chr",   "cvr",    "defc",  "swidm", "sdrfq",   "sitm",  "slm",    "smicm",    "snlq",
    "snrmq", "sshm",   "ssubm", "ssupm", "sum",     "rwidm", "ritm",   "rlm",      "rmicm",
    "rshm",  "rsubm",  "rsupm", "rum",   "mhpa",    "mcud1", "mcub1",  "mcuf1",    "mvpa",
    "mcuu1", "porder", "mcud",  "mcub",  "mcuf",    "mcuu",  "scs",    "smgb",     "smgbp",
    "smglp", "smgrp",  "smgt",  "smgtp", "sbim",    "scsd",  "rbim",   "rcsd",     "subcs",
    "supcs", "docr",   "zerom", "csnm",  "kmous",   "minfo", "reqmp",  "getm",     "setaf",
    "setab", "pfxl",   "devt",  "csin",  "s0ds",    "s1ds",  "s2ds",   "s3ds",     "smglr",
    "smgtb", "birep",  "binel", "bicr",  "colornm", "defbi", "endbi",  "setcolor", "slines",
    "dispc", "smpch",  "rmpch", "smsc",  "rmsc",    "pctrm", "scesc",  "scesa",    "ehhlm",
    "elhlm", "elohlm", "erhlm", "ethlm", "evhlm",   "sgr1",  "slength"};

namespace {

// The array length is deduced from the argument, so one body handles all three table sizes. The
// scan compares names one after another, up to 394 of them for an unknown string name, so code
// that needs a value repeatedly does better to keep the result.
template <std::size_t N>
std::optional<std::size_t> find(const std::array<std::string_view, N>& names,
                                std::string_view name) {
    // Names are compared whole and with case: "kbeg" is index 158 and "kBEG" is index 186.
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end())
        return std::nullopt;
    // The end case has returned above, so the distance is non-negative and below N, and the cast
    // to an unsigned type keeps its value.
    return static_cast<std::size_t>(found - names.begin());
}

}  // namespace

// An index only says that the name is a standard one. A description may store fewer entries than
// the table has names, so the caller must still compare the index with the size of its own list.
std::optional<std::size_t> boolean_index(std::string_view name) {
    return find(kBooleanNames, name);
}

// Each lookup knows its own section only: "setaf" is a string capability, so asking for it here
// gives nothing.
std::optional<std::size_t> number_index(std::string_view name) {
    return find(kNumberNames, name);
}

std::optional<std::size_t> string_index(std::string_view name) {
    return find(kStringNames, name);
}

}  // namespace run_front_end::terminfo
