# test_stubs.py: the type stubs of the package mastertest name what the
# module holds: every name of __all__, every public method and attribute of
# each class, each method with the module's parameters.
import ast
import re
from pathlib import Path

import pytest

import mastertest

TREE = ast.parse(Path(mastertest.__file__).with_name("__init__.pyi").read_text())
STUB_CLASSES = {node.name: node for node in TREE.body if isinstance(node, ast.ClassDef)}
# Attributes a class gets from Python itself, not from the module.
INHERITED = set(dir(int)) | set(dir(object))


def parameters(names):
    """Parameter names without self; any *args as "*"."""
    return ["*" if name.startswith("*") else name for name in names if name != "self"]


def stub_members(node):
    """{name: its parameters, or None for an attribute or property}."""
    members = {}
    for item in node.body:
        if isinstance(item, ast.FunctionDef) and not item.name.startswith("_"):
            is_property = any(isinstance(d, ast.Name) and d.id == "property" for d in item.decorator_list)
            arguments = item.args
            names = [a.arg for a in arguments.posonlyargs + arguments.args]
            names += ["*" + arguments.vararg.arg] if arguments.vararg else []
            names += [a.arg for a in arguments.kwonlyargs]
            members[item.name] = None if is_property else parameters(names)
        elif isinstance(item, ast.AnnAssign):
            members[item.target.id] = None
    return members


def runtime_parameters(function):
    """The parameters of pybind11's signature line: "f(self: X, a: int = 1, *args, b: object = None) -> Y"."""
    line = function.__doc__.splitlines()[0]
    inside = line[line.index("(") + 1:line.rindex(") ->")]
    return parameters(re.findall(r"(?:^|, )(\**\w+)", inside))


def test_every_name_of_the_package_has_a_stub():
    declared = set(STUB_CLASSES) | {"frames"}
    declared |= {node.name for node in TREE.body if isinstance(node, ast.FunctionDef)}
    declared |= {node.target.id for node in TREE.body if isinstance(node, ast.AnnAssign)}
    assert set(mastertest.__all__) - declared == set()


# Exceptions set their attributes on each instance (their docstrings name
# them); a Status decodes its flags on use.
CLASSES = sorted(name for name in STUB_CLASSES
                 if not issubclass(getattr(mastertest, name), (Exception, int)))


@pytest.mark.parametrize("name", CLASSES)
def test_a_classs_stub_names_its_members_and_parameters(name):
    runtime = getattr(mastertest, name)
    stubbed = stub_members(STUB_CLASSES[name])
    public = {member for member in dir(runtime) if not member.startswith("_") and member not in INHERITED}
    assert public == set(stubbed)
    for member, stub in stubbed.items():
        if stub is not None:
            assert runtime_parameters(getattr(runtime, member)) == stub, member


def test_the_status_stub_names_the_decoded_flags():
    assert set(mastertest._mastertest._decode_status(0)) == set(stub_members(STUB_CLASSES["Status"]))
