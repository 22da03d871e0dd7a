#!/usr/bin/env python3
"""Fails when the plug-in's C++ uses something the engine's Win64 toolchain (MSVC 2017, C++14) does not accept.

Users build OstrelLiveLink/ inside an engine project with MSVC, while this repository builds it with GCC or Clang,
which accept far more. Each row of RULES names one construct that compiles here and not there, with a line that
shows it. Comments and string literals are blanked before matching, so prose may mention any of them.

Usage: check-portability.py [ROOT]    scan ROOT (default: the repository's OstrelLiveLink/)
       check-portability.py --self-test  check that every rule catches its own example and passes clean code
"""

import os
import re
import sys

# (what, pattern, example that must be caught)
RULES = [
    # Compiler extensions: MSVC has none of these.
    ("compiler builtin (use FMemory, FMath or FPlatformMath)", r"\b__builtin_\w+", "__builtin_memcpy(&A, B, 4);"),
    ("__attribute__ (GCC/Clang only)", r"\b__attribute__\b", "void F() __attribute__((noinline));"),
    ("GCC/Clang keyword", r"\b(__typeof__|typeof|__int128|__restrict__|__extension__|__asm__|__label__)\b",
     "__typeof__(A) B = A;"),
    ("GCC/Clang pragma", r"#\s*pragma\s+(GCC|clang)\b", "#pragma GCC diagnostic push"),
    ("GCC/Clang function-name macro (use __FUNCTION__)", r"\b__PRETTY_FUNCTION__\b", "Log(__PRETTY_FUNCTION__);"),
    # Predefined macros that only GCC and Clang define (engine code tests PLATFORM_* macros instead).
    ("GCC/Clang predefined macro (use PLATFORM_LITTLE_ENDIAN and the other PLATFORM_ macros)",
     r"\b(__BYTE_ORDER__|__ORDER_(LITTLE|BIG)_ENDIAN__|__GNUC__|__GNUC_MINOR__|__clang__|__clang_major__|"
     r"__linux__|__unix__|__APPLE__|__x86_64__|__i386__|__SIZEOF_\w+__|__CHAR_BIT__|__LP64__)\b",
     "#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__"),
    ("__has_include (not in MSVC 2017's C++14 mode)", r"\b__has_include\b", "#if __has_include(<span>)"),
    # Headers that Windows does not have.
    ("POSIX or Linux header",
     r"#\s*include\s*<(unistd|pthread|poll|fcntl|dlfcn|dirent|endian|byteswap|strings|alloca|netdb|termios|"
     r"semaphore|sched|syslog|ifaddrs|execinfo|x86intrin|cpuid)\.h>",
     "#include <unistd.h>"),
    ("POSIX or Linux header directory", r"#\s*include\s*<(sys|arpa|netinet|net|linux|asm|bits)/", "#include <sys/socket.h>"),
    # Language and library beyond C++14, the standard the engine's 4.23 build uses.
    ("C++17 header", r"#\s*include\s*<(optional|variant|string_view|any|filesystem|charconv|execution|memory_resource)>",
     "#include <optional>"),
    ("C++20 header", r"#\s*include\s*<(span|format|concepts|ranges|bit|coroutine|compare|numbers|source_location|"
     r"version|barrier|latch|semaphore|stop_token|syncstream)>", "#include <span>"),
    ("C++17 library type", r"\bstd::(optional|variant|string_view|any|byte|filesystem|apply|invoke_result|"
     r"clamp|gcd|lcm|launder|as_const|void_t|conjunction|disjunction|negation|size|data|empty)\b",
     "std::optional<int> A;"),
    ("C++17 type trait shorthand", r"\bstd::\w+_v\s*<", "static_assert(std::is_same_v<A, B>, \"\");"),
    ("if constexpr (C++17)", r"\bif\s+constexpr\b", "if constexpr (bFlag) {}"),
    ("structured binding (C++17)", r"\bauto\s*&{0,2}\s*\[\s*\w+\s*(,\s*\w+\s*)*\]", "for (auto& [Key, Value] : Map) {}"),
    ("nested namespace definition (C++17)", r"\bnamespace\s+\w+\s*::\s*\w+", "namespace A::B {}"),
    ("inline variable (C++17)", r"\binline\s+(static\s+)?(constexpr|const)\s+\w[\w:<>]*\s+\w+\s*[={;]",
     "inline constexpr int32 Size = 4;"),
    ("template <auto> (C++17)", r"\btemplate\s*<\s*auto\b", "template <auto Value> struct A;"),
    ("C++17 attribute", r"\[\[\s*(nodiscard|maybe_unused|fallthrough|likely|unlikely|no_unique_address)\b",
     "[[nodiscard]] bool F();"),
    ("fold expression (C++17)", r"\(\s*\.\.\.\s*(&&|\|\||\+|,|\*|<<)|(&&|\|\||\+|,|\*|<<)\s*\.\.\.\s*\)",
     "return (... && Args);"),
    ("init statement in if or switch (C++17)", r"\b(if|switch)\s*\((?:[^;()]|\([^;()]*\))*;[^;]*\)\s*(\{|$)",
     "if (const int32 A = F(); A > 0) {"),
    ("C++20 keyword", r"\b(concept|requires|consteval|constinit|co_await|co_yield|co_return|char8_t)\b",
     "template <typename T> concept Small = sizeof(T) < 4;"),
    ("three-way comparison (C++20)", r"<=>", "auto operator<=>(const A&) const = default;"),
    ("designated initializer (C++20)", r"[{,]\s*\.\w+\s*=", "FVector A{.X = 1.f};"),
]

CLEAN_EXAMPLES = [
    "FMemory::Memcpy(&Value, Data + Offset, sizeof(Value));",
    "#if PLATFORM_LITTLE_ENDIAN",
    "#include \"HAL/Runnable.h\"",
    "#include <atomic>",
    "for (const TPair<FName, float>& Pair : Map) {}",
    "if (Socket.IsValid() && Socket->Wait(ESocketWaitConditions::WaitForRead, WaitTime)) {",
    "constexpr int32 Count = 59;",
    "UE_LOG(OstrelLiveLink, Error, TEXT(\"__attribute__ in a string is only text\"));",
    "// A comment may say std::optional or #include <unistd.h>.",
    "Transforms.Init(FTransform::Identity, Count);",
    "static const FName Name = GetName();",
    "TArray<int32> Values = {1, 2, 3};",
    "template <typename... ArgTypes> void F(ArgTypes&&... Args);",
]

SOURCE_SUFFIXES = (".h", ".hpp", ".inl", ".cpp", ".cc")


def blank_comments_and_strings(text):
    """The text with comments and string and character literals replaced by spaces, line breaks kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c in "\"'" and not (c == "'" and i > 0 and text[i - 1].isalnum()):
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            # Keep the quotes so that an include of a project header stays recognisable as one.
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n and text[j] == c else ""))
            i = j + 1 if j < n and text[j] == c else j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def find_violations(text):
    """(line number, what, line) for every rule a line of text breaks."""
    compiled = [(what, re.compile(pattern)) for what, pattern, _ in RULES]
    found = []
    for number, line in enumerate(blank_comments_and_strings(text).splitlines(), 1):
        for what, pattern in compiled:
            if pattern.search(line):
                found.append((number, what, line.strip()))
    return found


def self_test():
    failures = []
    for what, _, example in RULES:
        if not any(found_what == what for _, found_what, _ in find_violations(example)):
            failures.append("rule does not catch its example: %s: %s" % (what, example))
    for line in CLEAN_EXAMPLES:
        for _, what, _ in find_violations(line):
            failures.append("clean line flagged as %s: %s" % (what, line))
    for failure in failures:
        print(failure, file=sys.stderr)
    print("portability check self-test: %d rules, %d clean lines, %s" %
          (len(RULES), len(CLEAN_EXAMPLES), "failed" if failures else "passed"))
    return 1 if failures else 0


def check(root):
    count = 0
    for directory, _, files in sorted(os.walk(root)):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(directory, name)
            with open(path, encoding="utf-8", errors="replace") as source:
                text = source.read()
            for number, what, line in find_violations(text):
                print("%s:%d: %s: %s" % (os.path.relpath(path), number, what, line))
                count += 1
    if count:
        print("portability check: %d place(s) in %s would not build with MSVC 2017 in the engine" % (count, root),
              file=sys.stderr)
        return 1
    print("portability check: %s is clean" % root)
    return 0


def main(arguments):
    if arguments[:1] == ["--self-test"]:
        return self_test()
    if arguments[:1] in (["-h"], ["--help"]):
        print(__doc__.strip())
        return 0
    root = arguments[0] if arguments else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "OstrelLiveLink")
    if not os.path.isdir(root):
        print("portability check: no such directory: %s" % root, file=sys.stderr)
        return 2
    return check(os.path.normpath(root))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
