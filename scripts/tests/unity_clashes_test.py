#!/usr/bin/env python3
"""scripts/unity-clashes on pairs of small sources: each case is two files of one target (and
the headers' names), and what the check must report for them (nothing when the two may share
a batch)."""
import importlib.machinery
import importlib.util
import os
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
loader = importlib.machinery.SourceFileLoader("unity_clashes", os.path.join(here, "..", "unity-clashes"))
spec = importlib.util.spec_from_loader("unity_clashes", loader)
unity_clashes = importlib.util.module_from_spec(spec)
loader.exec_module(unity_clashes)

CASES = [
    ("static functions", "static int size_json(int v) { return v; }",
     "namespace n { }\nstatic int size_json(int v) { return v + 1; }", ["size_json"]),
    ("anonymous-namespace helpers, types and aliases",
     "namespace w::s {\nnamespace {\njson position_json(const P& p) { return {}; }\nstruct Row { int a; };\n"
     "using Rows = std::vector<Row>;\n}  // namespace\n}",
     "namespace w::s {\nnamespace {\nstruct Row final : Base {};\nusing Rows = std::vector<int>;\n"
     "json position_json(const P& p) {\n  return {{\"x\", p.x}};\n}\n}\n}",
     ["w::s::Rows", "w::s::Row", "w::s::position_json"]),
    ("namespace-scope constants and unscoped enumerators",
     "namespace k { constexpr int kList = 1; const char* const kName = \"a\"; enum Kind { Map, Text }; }",
     "namespace k { constexpr std::string_view kName{\"b\"};\nstatic const int kList[] {2}; enum class Other { Map }; }",
     ["k::kList", "k::kName"]),
    ("macro-made test classes in an anonymous namespace",
     "namespace { TEST(Suite, Case) { EXPECT_TRUE(true); } MATCHER(IsOdd, \"\") { return arg % 2; } }",
     "namespace { TEST(Suite, Case) {} MATCHER_P(IsOdd, n, \"\") { return arg % n; } }",
     ["IsOddMatcher", "Suite_Case_Test"]),
    ("namespaces named for their file keep their names apart",
     "namespace kelm::list_test {\nnamespace { constexpr int kList = 1; int num(int v) { return v; } }\n}",
     "namespace kelm::map_test {\nnamespace { constexpr int kList = 2; int num(int v) { return v; } }\n}", []),
    ("declarations, members, locals, specialisations and operators are not file-local definitions",
     "const Table& shared_table();\nstruct Impl::Part { int a; };\nint f() { static int count = 0; return count; }\n"
     "template <> struct fmt::formatter<A> {};\nnamespace fmt { template <> struct formatter<A> {}; }\n"
     "namespace { bool operator==(const A&, const A&) { return true; } }\nclass C { static int helper(); };",
     "const Table& shared_table();\nstruct Impl::Part;\nint g() { static int count = 1; return count; }\n"
     "namespace fmt { template <> struct formatter<B> {}; }\n"
     "namespace { bool operator==(const B&, const B&) { return true; } }\nclass D { static int helper(); };\n"
     "auto text = R\"(static int f() { namespace { } )\";", []),
    ("using-directives of two namespaces into one scope",
     "namespace w::legacy { namespace { using namespace v1; } }",
     "namespace w::legacy {\nusing namespace v2;\nusing namespace std::chrono_literals;\n}",
     ["using namespace v1, v2 in w::legacy"]),
    ("a namespace alias made again, and made for another namespace",
     "namespace a { namespace json = boost::json; namespace fs = std::filesystem; }",
     "namespace a { namespace json = boost::json; namespace fs = other::fs; }",
     ["namespace a::fs = other::fs or std::filesystem"]),
]

# Cases with a header that declares kelm::Op, kelm::Styles, kelm::testing::Styles and Version.
HEADER = ("namespace kelm { struct Op {}; using Styles = int;\n"
          "namespace testing { struct Styles {}; struct Version {}; } }")
HEADER_CASES = [
    ("an anonymous namespace's name beside a header's in its namespace",
     "namespace kelm { namespace { struct Op { int a; }; } }",
     "namespace kelm::rope_test { namespace { struct Op {}; } }", ["kelm::Op (beside the header's)"]),
    ("a using-directive whose name meets the header's, unless the source declares it",
     "namespace kelm::compose_test { using namespace kelm::testing; Styles st(); }",
     "namespace kelm::other_test { using namespace kelm::testing; using testing::Styles; Styles s(); }",
     ["Styles of using namespace kelm::testing meets kelm::Styles"]),
    ("a using-directive whose name meets another source's anonymous one",
     "namespace kelm { namespace { struct Version {}; using testing::Styles; } }",
     "namespace kelm::between_test { using namespace kelm::testing; Version v(); }",
     ["Version of using namespace kelm::testing meets kelm::Version"]),
]


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        header = os.path.join(tmp, "header.hpp")
        with open(header, "w") as f:
            f.write(HEADER)
        headers = {key: (header, line) for key, line in unity_clashes.Scanner(HEADER, every=True).scan().items()}
        for (title, first, second, expected), names in [(c, {}) for c in CASES] + [(c, headers) for c in HEADER_CASES]:
            paths = []
            for i, text in enumerate((first, second)):
                path = os.path.join(tmp, f"source_{i}.cpp")
                with open(path, "w") as f:
                    f.write(text + "\n")
                paths.append(path)
            found = sorted(name for _, name, _ in unity_clashes.clashes({"target": paths}, names))
            if found != sorted(expected):
                failures += 1
                print(f"FAIL {title}: reported {found}, expected {sorted(expected)}")
    count = len(CASES) + len(HEADER_CASES)
    print(f"{count - failures} of {count} cases passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
