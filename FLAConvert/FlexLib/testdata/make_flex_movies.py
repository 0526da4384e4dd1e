#!/usr/bin/env python3
"""Writes small Flex-like movies for the Flex parse tests.

Each movie is one DoABC block with a ProductInfo record in front, as the Flex
compiler writes them. Its classes follow the compiler's patterns: an
Application subclass whose constructor builds nested UIComponentDescriptor
object literals with property and style factories, events and ids, plus
layout, style and listener statements; component classes; a bindable property
with its backing field, getter and setter; Array, String, XMLList and
validator creators; a pair of factories that refer to each other.

Beside every movie it writes NAME.expected: what `vexorin flex` prints, and
for each rebuilt class the element tree it was built from, one element a line:
    <two blanks per level>prefix:name attr="value" ...

usage: make_flex_movies.py OUTPUT_FOLDER
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'Platform', 'testsupport'))
from swf_movie import movie_file, rect  # noqa: E402
from swf_movie import record as tag  # noqa: E402


# ---------------------------------------------------------------- encoding

def u30(v):
    out = bytearray()
    while True:
        b = v & 0x7F
        v >>= 7
        if v:
            out.append(b | 0x80)
        else:
            out.append(b)
            return bytes(out)


def s32(v):
    return u30(v & 0xFFFFFFFF)


class Pool:
    """The constant pool; every table keeps its entry 0."""

    def __init__(self):
        self.ints = [None]
        self.strings = [None]
        self.namespaces = [None]
        self.multinames = [None]

    def string(self, s):
        if s in self.strings[1:]:
            return self.strings.index(s, 1)
        self.strings.append(s)
        return len(self.strings) - 1

    def int(self, v):
        if v in self.ints[1:]:
            return self.ints.index(v, 1)
        self.ints.append(v)
        return len(self.ints) - 1

    def namespace(self, kind, name):
        key = (kind, self.string(name))
        if key in self.namespaces[1:]:
            return self.namespaces.index(key, 1)
        self.namespaces.append(key)
        return len(self.namespaces) - 1

    def qname(self, package, name, kind=0x16):
        key = (0x07, self.namespace(kind, package), self.string(name))
        if key in self.multinames[1:]:
            return self.multinames.index(key, 1)
        self.multinames.append(key)
        return len(self.multinames) - 1

    def encode(self):
        out = bytearray()
        out += u30(len(self.ints))
        for v in self.ints[1:]:
            out += s32(v)
        out += u30(0)  # uints
        out += u30(0)  # doubles
        out += u30(len(self.strings))
        for s in self.strings[1:]:
            b = s.encode('utf-8')
            out += u30(len(b)) + b
        out += u30(len(self.namespaces))
        for kind, name in self.namespaces[1:]:
            out += bytes([kind]) + u30(name)
        out += u30(0)  # namespace sets
        out += u30(len(self.multinames))
        for kind, ns, name in self.multinames[1:]:
            out += bytes([kind]) + u30(ns) + u30(name)
        return bytes(out)


class Code:
    """Bytecode of one method body."""

    def __init__(self, abc):
        self.abc = abc
        self.b = bytearray()

    def op(self, *bs):
        self.b += bytes(bs)
        return self

    def this(self):
        return self.op(0xD0)

    def scope(self):
        return self.op(0xD0, 0x30)

    def string(self, s):
        self.b += b'\x2C' + u30(self.abc.pool.string(s))
        return self

    def int(self, v):
        if -128 <= v < 128:
            self.b += b'\x24' + bytes([v & 0xFF])
        else:
            self.b += b'\x2D' + u30(self.abc.pool.int(v))
        return self

    def lex(self, mn):
        self.b += b'\x60' + u30(mn)
        return self

    def findstrict(self, mn):
        self.b += b'\x5D' + u30(mn)
        return self

    def find(self, mn):
        self.b += b'\x5E' + u30(mn)
        return self

    def get(self, mn):
        self.b += b'\x66' + u30(mn)
        return self

    def set(self, mn):
        self.b += b'\x61' + u30(mn)
        return self

    def init(self, mn):
        self.b += b'\x68' + u30(mn)
        return self

    def construct(self, mn, argc):
        self.b += b'\x4A' + u30(mn) + u30(argc)
        return self

    def callvoid(self, mn, argc):
        self.b += b'\x4F' + u30(mn) + u30(argc)
        return self

    def newobject(self, n):
        self.b += b'\x55' + u30(n)
        return self

    def newarray(self, n):
        self.b += b'\x56' + u30(n)
        return self

    def function(self, method):
        self.b += b'\x40' + u30(method)
        return self

    def super0(self):
        return self.op(0xD0, 0x49, 0x00)

    def setlocal1(self):
        return self.op(0xD5)

    def getlocal1(self):
        return self.op(0xD1)

    def ret(self):
        return self.op(0x47)

    def retvalue(self):
        return self.op(0x48)


class Abc:
    def __init__(self):
        self.pool = Pool()
        self.methods = []   # (name string, param count)
        self.bodies = []    # (method, locals, code bytes)
        self.classes = []   # dicts
        self.public = lambda name: self.pool.qname('', name)
        self.private = lambda name: self.pool.qname('', name, 0x05)

    def method(self, code=None, params=0, locals_=None, name=''):
        index = len(self.methods)
        self.methods.append((self.pool.string(name) if name else 0, params))
        if code is not None:
            self.bodies.append((index, locals_ if locals_ is not None else params + 2, bytes(code.b)))
        return index

    def code(self):
        return Code(self)

    def add_class(self, name_mn, super_mn, iinit, itraits, cinit, ctraits):
        self.classes.append(dict(name=name_mn, super=super_mn, iinit=iinit, itraits=itraits,
                                 cinit=cinit, ctraits=ctraits))

    @staticmethod
    def traits(ts):
        out = bytearray(u30(len(ts)))
        for t in ts:
            kind = t['kind']
            out += u30(t['name']) + bytes([kind])
            if kind in (0, 6):
                out += u30(0) + u30(t.get('type', 0))
                vindex = t.get('vindex', 0)
                out += u30(vindex)
                if vindex:
                    out += bytes([t['vkind']])
            elif kind == 4:
                out += u30(0) + u30(t['class'])
            else:
                out += u30(0) + u30(t['method'])
        return bytes(out)

    def encode(self):
        # A script initialiser that does nothing, and one script holding the classes.
        script_init = self.method(self.code().scope().ret(), locals_=1)
        out = bytearray(struct.pack('<HH', 16, 46))
        out += self.pool.encode()
        out += u30(len(self.methods))
        for name, params in self.methods:
            out += u30(params) + u30(0) + b''.join(u30(0) for _ in range(params)) + u30(name) + b'\x00'
        out += u30(0)  # metadata
        out += u30(len(self.classes))
        for c in self.classes:
            out += u30(c['name']) + u30(c['super']) + b'\x01' + u30(0) + u30(c['iinit'])
            out += self.traits(c['itraits'])
        for c in self.classes:
            out += u30(c['cinit']) + self.traits(c['ctraits'])
        out += u30(1) + u30(script_init)
        out += self.traits([dict(name=c['name'], kind=4, **{'class': i}) for i, c in enumerate(self.classes)])
        out += u30(len(self.bodies))
        for method, locals_, code in self.bodies:
            out += u30(method) + u30(8) + u30(locals_) + u30(0) + u30(8)
            out += u30(len(code)) + code + u30(0) + u30(0)
        return bytes(out)


def movie(abc, main_class, assets=b'', symbols=()):
    """`assets`: definition tags placed before the code; `symbols`: (character
    ID, class name) pairs of the symbol class tag after the main class."""
    body = tag(69, struct.pack('<I', 0x08))
    body += tag(41, struct.pack('<IIBBQQ', 3, 6, 3, 5, 4852, 0))
    body += assets
    body += tag(82, struct.pack('<I', 1) + b'frame2\x00' + abc.encode())
    table = [(0, main_class)] + list(symbols)
    body += tag(76, struct.pack('<H', len(table)) +
                b''.join(struct.pack('<H', i) + n.encode() + b'\x00' for i, n in table))
    body += tag(1, b'')
    return movie_file(body, frame=rect(0, 550 * 20, 0, 400 * 20), rate=24)


# ---------------------------------------------------------------- Flex patterns

class Element:
    """One element: MXML name, its attributes as MXML shows them, and how the
    compiler encodes each of them."""

    def __init__(self, type_, id_=None, props=(), styles=(), events=(), children=()):
        self.type = type_
        self.id = id_
        self.props = list(props)      # (AS3 key, AS3 value kind, value, MXML name, MXML value)
        self.styles = list(styles)    # same shape
        self.events = list(events)    # (event, handler name, handler string, MXML value)
        self.children = list(children)


def prop(key, value, name=None, shown=None):
    kind = 'int' if isinstance(value, int) else 'array' if isinstance(value, list) else 'string'
    return (key, kind, value, name or key, shown if shown is not None else str(value))


class FlexClass:
    """Builds one class of the application in an Abc block."""

    def __init__(self, abc, name, super_mn):
        self.abc = abc
        self.name = name
        self.super = super_mn
        self.itraits = []
        self.ctraits = []
        self.ui = abc.pool.qname('mx.core', 'UIComponentDescriptor')
        self.type_names = {}

    def type_mn(self, type_):
        if isinstance(type_, int):
            return type_
        return self.abc.pool.qname('mx.controls', type_)

    def push_value(self, code, kind, value):
        if kind == 'int':
            code.int(value)
        elif kind == 'array':
            for v in value:
                code.string(v)
            code.newarray(len(value))
        else:
            code.string(value)

    def factory_method(self, pairs_writer):
        code = self.abc.code().scope()
        count = pairs_writer(code)
        code.newobject(count).retvalue()
        return self.abc.method(code, locals_=1)

    def styles_method(self, styles):
        code = self.abc.code().scope()
        for key, kind, value, _, _ in styles:
            code.this()
            self.push_value(code, kind, value)
            code.set(self.abc.public(key))
        code.ret()
        return self.abc.method(code, locals_=1)

    def handler(self, name, message):
        code = self.abc.code().scope()
        trace = self.abc.public('trace')
        code.findstrict(trace).string(message).callvoid(trace, 1).ret()
        method = self.abc.method(code, params=1, name=name)
        self.itraits.append(dict(name=self.abc.public(name), kind=1, method=method))

    def descriptor(self, code, element, type_mn=None, properties_method=None):
        """Pushes new UIComponentDescriptor({...}) for the element."""
        code.findstrict(self.ui)
        pairs = 0
        code.string('type').lex(type_mn if type_mn is not None else self.type_mn(element.type))
        pairs += 1
        if element.id:
            code.string('id').string(element.id)
            pairs += 1
        if element.events:
            code.string('events')
            for event, handler, message, _ in element.events:
                code.string(event).string(handler)
                self.handler(handler, message)
            code.newobject(len(element.events))
            pairs += 1
        if element.styles:
            code.string('stylesFactory').function(self.styles_method(element.styles))
            pairs += 1
        if properties_method is None and (element.props or element.children):
            properties_method = self.properties_method(element)
        if properties_method is not None:
            code.string('propertiesFactory').function(properties_method)
            pairs += 1
        code.newobject(pairs).construct(self.ui, 1)

    def properties_method(self, element):
        def pairs(code):
            n = 0
            for key, kind, value, _, _ in element.props:
                code.string(key)
                self.push_value(code, kind, value)
                n += 1
            if element.children:
                code.string('childDescriptors')
                for child in element.children:
                    self.descriptor(code, child)
                code.newarray(len(element.children))
                n += 1
            return n
        return self.factory_method(pairs)

    def finish(self, ctor, cinit=None):
        if cinit is None:
            cinit = self.abc.method(self.abc.code().scope().ret(), locals_=1)
        name_mn = self.abc.public(self.name)
        self.abc.add_class(name_mn, self.super, ctor, self.itraits, cinit, self.ctraits)


def constructor_start(fc):
    """getlocal0, pushscope and this._documentDescriptor_ = new UIComponentDescriptor(...)"""
    code = fc.abc.code().scope().this()
    return code


def dump(element, root_attrs, level=0, is_root=True):
    attrs = list(root_attrs) if is_root else []
    if element.id and not is_root:
        attrs.append(('id', element.id))
    # Validators come before the descriptor children; factories add their
    # properties in literal order, then the children; styles follow; events last.
    lines = []
    for _, _, _, name, shown in element.props:
        attrs.append((name, shown))
    child_lines = []
    for child in element.children:
        child_lines += dump(child, [], level + 1, False)
    for _, _, _, name, shown in element.styles:
        attrs.append((name, shown))
    for event, _, _, shown in element.events:
        attrs.append((event, shown))
    text = '  ' * level + 'mx:' + element.type + ''.join(' %s="%s"' % a for a in attrs)
    lines.append(text)
    return lines + child_lines


XMLNS = ('xmlns:mx', 'http://www.adobe.com/2006/mxml')


def application_movie():
    abc = Abc()
    p = abc.pool
    app_super = p.qname('mx.core', 'Application')

    # ---- Main: the application.
    fc = FlexClass(abc, 'Main', app_super)
    tree = Element('Application', props=[prop('percentWidth', 100, 'width', '100%')], children=[
        Element('Button', 'okButton',
                props=[prop('label', 'Press'), prop('x', 10)],
                styles=[prop('fontSize', 14), prop('color', 16711680, shown='#00ff0000')],
                events=[('click', '___Main_Button1_click', 'clicked', "{trace('clicked');}"),
                        ('mouseOver', '___Main_Button1_mouseOver', 'over', "{trace('over');}")]),
        Element('HBox', props=[prop('percentHeight', 50, 'height', '50%')], children=[
            Element('Label', 'caption', props=[prop('text', 'Hello')]),
            Element('TextInput', 'amount'),
        ]),
    ])
    # Validators are created before the descriptor tree and come first.
    validator = Element('NumberValidator', '_Main_NumberValidator1',
                        props=[prop('property', 'amount'), prop('minValue', 5)])

    ctor = constructor_start(fc)
    fc.descriptor(ctor, tree, type_mn=app_super)
    ctor.init(abc.private('_documentDescriptor_'))
    ctor.super0()
    # this.layout = "absolute"; this.viewSourceURL = ...
    ctor.this().string('absolute').set(abc.public('layout'))
    ctor.this().string('srcview/index.html').set(abc.public('viewSourceURL'))
    # this.styleDeclaration.defaultFactory = function () { backgroundColor, verticalAlign }
    app_styles = [prop('backgroundColor', 0xCCDDEE, shown='#00ccddee'), prop('verticalAlign', 'middle'),
                  prop('fontFamily', 'Serif')]
    ctor.this().get(abc.public('styleDeclaration')).function(fc.styles_method(app_styles))
    ctor.set(abc.public('defaultFactory'))
    # this.addEventListener("creationComplete", ___Main_Application1_creationComplete)
    listener = '___Main_Application1_creationComplete'
    ctor.this().string('creationComplete').lex(abc.public(listener))
    ctor.callvoid(abc.public('addEventListener'), 2).ret()
    fc.handler(listener, 'ready')

    # A bindable property: backing field, getter, setter.
    fc.itraits.append(dict(name=abc.private('_1504384counter'), kind=0, type=p.qname('', 'int')))
    getter = abc.method(abc.code().scope().this().get(abc.private('_1504384counter')).retvalue(), locals_=1)
    setter = abc.method(abc.code().scope().this().op(0xD1).set(abc.private('_1504384counter')).ret(), params=1)
    fc.itraits.append(dict(name=abc.public('counter'), kind=2, method=getter))
    fc.itraits.append(dict(name=abc.public('counter'), kind=3, method=setter))
    fc.itraits.append(dict(name=abc.private('_documentDescriptor_'), kind=0, type=fc.ui))
    fc.itraits.append(dict(name=abc.public('title'), kind=0, type=p.qname('', 'String'),
                           vindex=p.string('Demo'), vkind=0x01))

    # Creators: var _loc_1 = value; name = _loc_1; binding call; return _loc_1.
    execute = p.qname('mx.binding', 'BindingManager')

    def creator(method_name, value_writer, target):
        code = abc.code().scope()
        value_writer(code)
        code.setlocal1()
        code.find(abc.public(target)).getlocal1().set(abc.public(target))
        code.lex(execute).this().string(target).lex(abc.public(target))
        code.callvoid(abc.public('executeBindings'), 3)
        code.getlocal1().retvalue()
        m = abc.method(code, locals_=2, name=method_name)
        fc.itraits.append(dict(name=abc.private(method_name), kind=1, method=m))

    creator('_Main_Array1_c', lambda c: c.string('red').string('green').newarray(2), 'colours')
    creator('_Main_String1_c', lambda c: c.string('Welcome'), 'greeting')
    xml_list = p.qname('', 'XMLList')
    creator('_Main_XMLList1_c', lambda c: c.findstrict(xml_list).string('<item>one</item>').construct(xml_list, 1),
            'menuItems')

    # The validator creator: new, initialized(this, id), properties, id = _loc_1, return.
    nv = p.qname('mx.validators', 'NumberValidator')
    code = abc.code().scope().findstrict(nv).construct(nv, 0).setlocal1()
    code.getlocal1().this().string('_Main_NumberValidator1').callvoid(abc.public('initialized'), 2)
    code.getlocal1().string('amount').set(abc.public('property'))
    code.getlocal1().int(5).set(abc.public('minValue'))
    code.find(abc.public('_Main_NumberValidator1')).getlocal1().set(abc.public('_Main_NumberValidator1'))
    code.getlocal1().retvalue()
    m = abc.method(code, locals_=2, name='_Main_NumberValidator1_i')
    fc.itraits.append(dict(name=abc.private('_Main_NumberValidator1_i'), kind=1, method=m))
    fc.itraits.append(dict(name=abc.public('_Main_NumberValidator1'), kind=0, type=nv))

    # Generated functions that are dropped, and a user method.
    init = abc.method(abc.code().scope().ret(), locals_=1)
    fc.itraits.append(dict(name=abc.public('initialize'), kind=1, method=init))
    user = abc.method(abc.code().scope().ret(), locals_=1)
    fc.itraits.append(dict(name=abc.public('refresh'), kind=1, method=user))

    # A class constant set by the static initialiser.
    fc.ctraits.append(dict(name=abc.public('VERSION'), kind=6, type=p.qname('', 'String')))
    cinit = abc.method(abc.code().scope().find(abc.public('VERSION')).string('1.0')
                       .init(abc.public('VERSION')).ret(), locals_=1)
    fc.finish(abc.method(ctor, locals_=1), cinit)

    root_attrs = [XMLNS]
    main_lines = dump(tree, root_attrs)
    # Validators sit before the descriptor children; the application's
    # statements add their attributes after the descriptor's.
    validator_line = '  mx:NumberValidator id="_Main_NumberValidator1" property="amount" minValue="5"'
    main_lines[0] += ' layout="absolute" viewSourceURL="srcview/index.html"'
    main_lines[0] += ' backgroundColor="#00ccddee" verticalAlign="middle"'
    main_lines[0] += ' creationComplete="{trace(\'ready\');}"'
    main_lines.insert(1, validator_line)

    # ---- MyPanel: a component.
    panel_super = p.qname('mx.containers', 'Panel')
    pc = FlexClass(abc, 'MyPanel', panel_super)
    panel_tree = Element('Panel', props=[prop('title', 'Settings')], children=[
        Element('CheckBox', 'sound', props=[prop('label', 'Sound'), prop('selected', 'true')]),
    ])
    code = constructor_start(pc)
    pc.descriptor(code, panel_tree, type_mn=panel_super)
    code.init(abc.private('_documentDescriptor_')).super0().ret()
    pc.finish(abc.method(code, locals_=1))

    # ---- Loop: two factories that refer to each other.
    lc = FlexClass(abc, 'Loop', p.qname('mx.containers', 'Canvas'))
    first = len(abc.methods)           # Canvas factory
    second = first + 1                 # Box factory

    def loop_factory(child_type, child_factory):
        def pairs(code):
            code.string('childDescriptors')
            code.findstrict(lc.ui).string('type').lex(abc.pool.qname('mx.containers', child_type))
            code.string('propertiesFactory').function(child_factory).newobject(2).construct(lc.ui, 1)
            code.newarray(1)
            return 1
        return pairs

    assert lc.factory_method(loop_factory('Box', second)) == first
    assert lc.factory_method(loop_factory('Canvas', first)) == second
    code = constructor_start(lc)
    code.findstrict(lc.ui).string('type').lex(p.qname('mx.containers', 'Canvas'))
    code.string('propertiesFactory').function(first).newobject(2).construct(lc.ui, 1)
    code.init(abc.private('_documentDescriptor_')).super0().ret()
    lc.finish(abc.method(code, locals_=1))
    loop_lines = [
        'mx:Canvas xmlns:mx="http://www.adobe.com/2006/mxml"',
        '  mx:Box',
        '    mx:Canvas',
    ]

    # ---- Clash: an Application subclass whose super name is written in full
    # because another Application is used first.
    cc = FlexClass(abc, 'Clash', app_super)
    code = constructor_start(cc)
    cc.descriptor(code, Element('Application'), type_mn=p.qname('acme.ui', 'Application'))
    code.init(abc.private('_documentDescriptor_')).super0().ret()
    cc.finish(abc.method(code, locals_=1))

    # ---- Helper: no descriptors at all.
    hc = FlexClass(abc, 'Helper', p.qname('', 'Object'))
    hc.finish(abc.method(abc.code().scope().super0().ret(), locals_=1))

    expected = ['application Main', 'component Clash', 'component Loop', 'component MyPanel']
    trees = {'Main': main_lines, 'MyPanel': dump(panel_tree, [XMLNS]), 'Loop': loop_lines}
    return movie(abc, 'Main'), expected, trees


def two_applications_movie():
    abc = Abc()
    app_super = abc.pool.qname('mx.core', 'Application')
    for name in ('First', 'Second'):
        fc = FlexClass(abc, name, app_super)
        code = constructor_start(fc)
        fc.descriptor(code, Element('Application'), type_mn=app_super)
        code.init(abc.private('_documentDescriptor_')).super0().ret()
        fc.finish(abc.method(code, locals_=1))
    return movie(abc, 'Second'), ['application Second'], {}


def components_only_movie():
    abc = Abc()
    box = abc.pool.qname('mx.containers', 'VBox')
    # The block names Application, but no class extends it.
    abc.pool.qname('mx.core', 'Application')
    for name in ('PartA', 'PartB'):
        fc = FlexClass(abc, name, box)
        code = constructor_start(fc)
        fc.descriptor(code, Element('VBox'), type_mn=box)
        code.init(abc.private('_documentDescriptor_')).super0().ret()
        fc.finish(abc.method(code, locals_=1))
    return movie(abc, 'PartA'), [], {}


def components_movie(count):
    """An application with `count` plain component classes."""
    abc = Abc()
    app_super = abc.pool.qname('mx.core', 'Application')
    box = abc.pool.qname('mx.containers', 'VBox')
    names = ['Part%02d' % i for i in range(count)]
    for name, super_mn in [('App', app_super)] + [(n, box) for n in names]:
        fc = FlexClass(abc, name, super_mn)
        code = constructor_start(fc)
        fc.descriptor(code, Element('VBox'), type_mn=super_mn)
        code.init(abc.private('_documentDescriptor_')).super0().ret()
        fc.finish(abc.method(code, locals_=1))
    return movie(abc, 'App'), ['application App'] + ['component ' + n for n in names], {}


ASSET_BYTES = b'embedded bytes \x00\x01\xfe\xff end'
# The embedded picture, 4 by 3, row by row.
LOGO_SIZE = (4, 3)
LOGO = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)] * 3


def assets_movie():
    """An application whose elements carry a dataProvider array, an htmlText
    and awkward characters, with embedded data and a picture: two asset
    classes named in the symbol table, and one whose name leaves the folder."""
    abc = Abc()
    p = abc.pool
    app_super = p.qname('mx.core', 'Application')
    fc = FlexClass(abc, 'Assets', app_super)
    tree = Element('Application', children=[
        Element('List', 'choices', props=[prop('dataProvider', ['a', 'b "c"', 'd<e'])]),
        Element('Text', 'note', props=[prop('htmlText', '<b>bold</b> & ]]> done')]),
        Element('Label', 'odd', props=[prop('text', 'tab\there "q" <x> & \u00e9')]),
    ])
    ctor = constructor_start(fc)
    fc.descriptor(ctor, tree, type_mn=app_super)
    ctor.init(abc.private('_documentDescriptor_')).super0().ret()
    fc.finish(abc.method(ctor, locals_=1))
    for name, base in (('Assets_data_bin', 'ByteArrayAsset'), ('Assets_logo_png', 'BitmapAsset'),
                       ('../../escape', 'ByteArrayAsset'), ('ctl\x01name', 'ByteArrayAsset')):
        ac = FlexClass(abc, name, p.qname('mx.core', base))
        ac.finish(abc.method(abc.code().scope().super0().ret(), locals_=1))
    pixels = b''.join(bytes([255, r, g, b]) for r, g, b in LOGO)
    assets = tag(87, struct.pack('<HI', 10, 0) + ASSET_BYTES)
    assets += tag(20, struct.pack('<HBHH', 11, 5, *LOGO_SIZE) + zlib.compress(pixels))
    assets += tag(87, struct.pack('<HI', 12, 0) + b'outside')
    assets += tag(87, struct.pack('<HI', 13, 0) + b'control')
    symbols = [(10, 'Assets_data_bin'), (11, 'Assets_logo_png'), (12, '../../escape'), (13, 'ctl\x01name')]
    return movie(abc, 'Assets', assets, symbols), ['application Assets'], {}


def hostile_movie(count):
    """Component classes with names that are no file or XML names, one with a
    property name that would leave its attribute, and `count` plain ones."""
    abc = Abc()
    app_super = abc.pool.qname('mx.core', 'Application')
    box = abc.pool.qname('mx.containers', 'VBox')
    odd = ['../up', '..', 'ctl\x01x', 'x<y"z', 'a\\b']
    names = odd + ['BadProp'] + ['Many%04d' % i for i in range(count)]
    for name, super_mn in [('Hostile', app_super)] + [(n, box) for n in names]:
        fc = FlexClass(abc, name, super_mn)
        props = [prop('a="1" onload', 'x')] if name == 'BadProp' else [prop('label', name)]
        code = constructor_start(fc)
        fc.descriptor(code, Element('VBox', props=props), type_mn=super_mn)
        code.init(abc.private('_documentDescriptor_')).super0().ret()
        fc.finish(abc.method(code, locals_=1))
    # The control-character name is left out: how the class reader shows it is its own affair.
    listed = sorted(n for n in names if '\x01' not in n)
    return movie(abc, 'Hostile'), ['application Hostile'] + ['component ' + n for n in listed], {}


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, build in (('flex_app', application_movie), ('flex_two_apps', two_applications_movie),
                        ('flex_components_only', components_only_movie),
                        ('flex_components_3', lambda: components_movie(3)),
                        ('flex_components_50', lambda: components_movie(50)),
                        ('flex_assets', assets_movie), ('flex_hostile', lambda: hostile_movie(300))):
        data, lines, trees = build()
        with open(os.path.join(folder, name + '.swf'), 'wb') as f:
            f.write(data)
        with open(os.path.join(folder, name + '.expected'), 'w', encoding='utf-8') as f:
            f.write(''.join(line + '\n' for line in lines))
            for cls in sorted(trees):
                f.write('tree %s\n' % cls)
                f.write(''.join(line + '\n' for line in trees[cls]))
    return 0


if __name__ == '__main__':
    sys.exit(main())
