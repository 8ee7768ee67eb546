"""Small C++ spelling helpers shared by the generators."""


def guid_parts(text):
    """'B549D13D-A236-4F97-8144-81F24FCE8B89' → (d1, d2, d3, [8 bytes]) as C++ literals."""
    hexdigits = text.replace("-", "")
    data4 = [f"0x{hexdigits[16 + 2 * i:18 + 2 * i]}" for i in range(8)]
    return f"0x{hexdigits[0:8]}", f"0x{hexdigits[8:12]}", f"0x{hexdigits[12:16]}", data4


def guid_macro_args(text):
    d1, d2, d3, data4 = guid_parts(text)
    return ", ".join([d1, d2, d3] + data4)


def guid_initializer(text):
    d1, d2, d3, data4 = guid_parts(text)
    return f"{{{d1}, {d2}, {d3}, {{{', '.join(data4)}}}}}"


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def dispid_literal(value):
    return str(value) if -0x10000 < value < 0x10000 else f"static_cast<DISPID>({value & 0xFFFFFFFF:#010x})"


def param_list(params):
    return ", ".join(f"{p.type.cpp} {p.name}" for p in params)


def invoker_param_list(method):
    """Parameters of an event invoker: the sink, then the event's own."""
    return ", ".join(["IDispatch* sink"] + [f"{p.type.cpp} {p.name}" for p in method.params])
