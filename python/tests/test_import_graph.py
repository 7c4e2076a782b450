"""The package's modules import one another without a cycle: every import inside the package,
at the top of a module or inside a function, is an edge of a graph that must be acyclic, so
each module can be read (and loaded) after the ones it needs."""

import ast
import pathlib
import textwrap

import armafit

package = pathlib.Path(armafit.__file__).parent


def module_name(path, root):
    """The dotted name of the module at path inside the package directory root."""
    parts = list(path.relative_to(root.parent).with_suffix("").parts)
    if parts[-1] == "__init__":
        parts.pop()
    return ".".join(parts)


def imported(node, importer, is_package, modules, compiled):
    """The Python modules of the package that one import statement of importer loads
    (compiled: the package's compiled modules, which import nothing of it)."""
    if isinstance(node, ast.Import):
        return [alias.name for alias in node.names if alias.name in modules]
    if node.level:
        # A relative import counts from the importer's package (itself, for an __init__).
        base = importer.split(".")
        base = base[:len(base) - node.level + (1 if is_package else 0)]
        source = ".".join(base + ([node.module] if node.module else []))
    else:
        source = node.module or ""
    found = []
    for alias in node.names:
        # "from . import _frames" loads the submodule; "from . import fit" reads the package.
        submodule = source + "." + alias.name
        found.append(submodule if submodule in modules or submodule in compiled else source)
    return [name for name in found if name in modules and name != importer]


def import_graph(root):
    """{module: the set of the package's modules it imports} over every .py file under root."""
    files = {module_name(path, root): path for path in sorted(root.rglob("*.py"))}
    # An extension's file is named like _core.cpython-311-x86_64-linux-gnu.so, its hints _core.pyi.
    compiled = {module_name(path.with_name(path.name.split(".")[0]), root)
                for suffix in ("*.so", "*.pyd", "*.pyi") for path in root.rglob(suffix)}
    graph = {}
    for name, path in files.items():
        tree = ast.parse(path.read_text(), filename=str(path))
        graph[name] = set()
        # ast.walk reaches the imports inside functions and methods too.
        for node in ast.walk(tree):
            if isinstance(node, (ast.Import, ast.ImportFrom)):
                graph[name].update(imported(node, name, path.name == "__init__.py", files,
                                             compiled))
    return graph


def a_cycle(graph):
    """One cycle of the graph as a list of modules (its first again at its end), or None."""
    state = {}

    def visit(name, path):
        state[name] = "open"
        for target in sorted(graph[name]):
            if state.get(target) == "open":
                return path[path.index(target):] + [name, target]
            if target not in state:
                found = visit(target, path + [name])
                if found:
                    return found
        state[name] = "done"
        return None

    for name in sorted(graph):
        if name not in state:
            found = visit(name, [])
            if found:
                return found
    return None


def write_package(tmp_path, files):
    root = tmp_path / "pkg"
    root.mkdir()
    for name, text in files.items():
        (root / name).write_text(textwrap.dedent(text))
    return root


def test_the_package_has_no_import_cycle():
    graph = import_graph(package)
    assert "armafit" in graph and "armafit.dask" in graph
    assert a_cycle(graph) is None, " -> ".join(a_cycle(graph))


def test_a_cycle_through_an_import_inside_a_function_is_found(tmp_path):
    root = write_package(tmp_path, {
        "__init__.py": "from ._a import f\n",
        "_a.py": "from . import _b\ndef f():\n    return _b.g()\n",
        "_b.py": "def g():\n    from ._a import f\n    return f\n"})
    graph = import_graph(root)
    assert graph == {"pkg": {"pkg._a"}, "pkg._a": {"pkg._b"}, "pkg._b": {"pkg._a"}}
    assert a_cycle(graph) == ["pkg._a", "pkg._b", "pkg._a"]


def test_a_longer_cycle_and_absolute_imports_are_found(tmp_path):
    root = write_package(tmp_path, {
        "__init__.py": "",
        "_a.py": "import pkg._b\n",
        "_b.py": "from pkg import _c\n",
        "_c.py": "from pkg._a import x\n"})
    assert a_cycle(import_graph(root)) == ["pkg._a", "pkg._b", "pkg._c", "pkg._a"]


def test_a_module_reading_the_package_itself_closes_a_cycle(tmp_path):
    root = write_package(tmp_path, {
        "__init__.py": "from ._a import f\n",
        "_a.py": "def f():\n    from . import version\n    return version\n"})
    assert a_cycle(import_graph(root)) == ["pkg", "pkg._a", "pkg"]


def test_shared_imports_without_a_cycle_pass(tmp_path):
    root = write_package(tmp_path, {
        "__init__.py": "from . import _ext\nfrom ._a import f\nfrom ._b import g\n",
        "_ext.pyi": "def e() -> None: ...\n",
        "_ext.cpython-311-x86_64-linux-gnu.so": "",
        "_a.py": "import os\nfrom . import _c, _d\nfrom ._c import h\nf = h\n",
        "_b.py": "from . import _c\ndef g():\n    from ._d import k\n    return k\n",
        "_c.py": "import numpy\nfrom . import _ext\ndef h():\n    pass\n",
        "_d.py": "from ._c import h as k\n"})
    graph = import_graph(root)
    assert graph == {"pkg": {"pkg._a", "pkg._b"}, "pkg._a": {"pkg._c", "pkg._d"},
                     "pkg._b": {"pkg._c", "pkg._d"}, "pkg._c": set(), "pkg._d": {"pkg._c"}}
    assert a_cycle(graph) is None
