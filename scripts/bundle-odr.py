#!/usr/bin/env python3
"""Finds a name that two test files of one bundle define differently.

The tests of a folder are linked into one executable (tests/support/TestBundle.h). Two files that
each define a class or inline function of the same name outside an anonymous namespace would
silently share one of the two definitions there. Such definitions are weak symbols; the same
definition compiles to the same size in every object, so a weak symbol with two sizes in one
bundle is a clash. Template instantiations are left out: the compiler may shape an instance
differently from one object to the next, and the tests' own names are not templates.
    usage: bundle-odr.py BUILD_DIR
"""
import collections
import pathlib
import subprocess
import sys


def weak_symbols(obj):
    out = subprocess.run(['nm', '-S', '--defined-only', str(obj)], capture_output=True, text=True,
                         check=True).stdout
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 4 and parts[2] in ('W', 'V'):
            yield parts[3], int(parts[1], 16)


def main():
    build = pathlib.Path(sys.argv[1])
    clashes = 0
    bundles = sorted(build.glob('tests/**/CMakeFiles/tests_*.dir'))
    if not bundles:
        print(f'no test bundles below {build}')
        return 1
    for bundle in bundles:
        sizes = collections.defaultdict(dict)
        for obj in sorted(bundle.rglob('*.o')):
            if 'mocs_compilation' in obj.name or obj.name.startswith('TestBundleMain'):
                continue
            for name, size in weak_symbols(obj):
                sizes[name].setdefault(size, obj.name)
        suspects = [name for name, seen in sorted(sizes.items()) if len(seen) > 1]
        readable = subprocess.run(['c++filt'], input='\n'.join(suspects), capture_output=True, text=True,
                                  check=True).stdout.splitlines() if suspects else []
        for name, demangled in zip(suspects, readable):
            if '<' in demangled or demangled.startswith('std::'):
                continue
            seen = sizes[name]
            clashes += 1
            where = ', '.join(f'{obj} ({size} bytes)' for size, obj in seen.items())
            print(f'{bundle.name}: {demangled} is defined differently in {where}')
    print(f'{len(bundles)} bundles checked, {clashes} clashes')
    return 1 if clashes else 0


if __name__ == '__main__':
    sys.exit(main())
