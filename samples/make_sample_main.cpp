// Writes the sample movie with the project's own writer classes:
//   make_sample OUT.swf
// Three frames with two shapes, a bitmap, a font and a text, an event sound,
// a sprite, ActionScript 1/2 actions and one ActionScript 3 class.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "SWFBase/SWFSDK/SWFTypes.h"
#include "SWFBase/SWFSDK/FAction.h"
#include "SWFBase/SWFSDK/FCT.h"
#include "SWFBase/SWFSDK/FDTBitmaps.h"
#include "SWFBase/SWFSDK/FDTFonts.h"
#include "SWFBase/SWFSDK/FDTShapes.h"
#include "SWFBase/SWFSDK/FDTSounds.h"
#include "SWFBase/SWFSDK/FObj.h"
#include "SWFBase/SWFSDK/FSWFStream.h"

namespace {

// --- a small ActionScript 3 block: package sample.ui, class Greeter -------

class Abc {
public:
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) { U8(v & 0xFF); U8(v >> 8); }
    void U30(uint32_t v)
    {
        do {
            uint8_t b = v & 0x7F;
            v >>= 7;
            U8(v ? (b | 0x80) : b);
        } while (v);
    }
    void Str(const std::string& s)
    {
        U30(static_cast<uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    void Code(std::initializer_list<uint8_t> ops)
    {
        U30(static_cast<uint32_t>(ops.size()));
        bytes.insert(bytes.end(), ops.begin(), ops.end());
    }
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> GreeterBlock()
{
    Abc a;
    // DoABC2 body after the flags: the block name, then the block.
    for (char c : std::string("sample"))
        a.U8(static_cast<uint8_t>(c));
    a.U8(0);
    a.U16(16);  // minor
    a.U16(46);  // major
    a.U30(0);   // ints
    a.U30(0);   // uints
    a.U30(0);   // doubles
    // strings 1..7
    const char* strings[] = {"", "sample.ui", "Greeter", "Object", "hello", "Hello from ActionScript 3",
                             "String"};
    a.U30(8);
    for (const char* s : strings)
        a.Str(s);
    // namespaces: 1 package "sample.ui", 2 package ""
    a.U30(3);
    a.U8(0x16); a.U30(2);
    a.U8(0x16); a.U30(1);
    a.U30(0);  // namespace sets
    // multinames: 1 sample.ui::Greeter, 2 Object, 3 hello, 4 String
    a.U30(5);
    a.U8(0x07); a.U30(1); a.U30(3);
    a.U8(0x07); a.U30(2); a.U30(4);
    a.U8(0x07); a.U30(2); a.U30(5);
    a.U8(0x07); a.U30(2); a.U30(7);
    // methods: 0 iinit, 1 cinit, 2 hello():String, 3 script init
    a.U30(4);
    for (int m = 0; m < 4; ++m) {
        a.U30(0);                  // parameters
        a.U30(m == 2 ? 4 : 0);     // return type
        a.U30(0);                  // name
        a.U8(0);                   // flags
    }
    a.U30(0);  // metadata
    a.U30(1);  // classes
    // instance: name, super, flags (sealed), interfaces, iinit, traits
    a.U30(1); a.U30(2); a.U8(0x01); a.U30(0); a.U30(0);
    a.U30(1);
    a.U30(3); a.U8(0x01); a.U30(0); a.U30(2);  // method trait hello
    // class: cinit, traits
    a.U30(1); a.U30(0);
    // scripts: init 3, one class trait
    a.U30(1);
    a.U30(3); a.U30(1);
    a.U30(1); a.U8(0x04); a.U30(1); a.U30(0);
    // method bodies
    a.U30(4);
    // iinit: getlocal0 pushscope getlocal0 constructsuper 0 returnvoid
    a.U30(0); a.U30(1); a.U30(1); a.U30(0); a.U30(1);
    a.Code({0xD0, 0x30, 0xD0, 0x49, 0x00, 0x47});
    a.U30(0); a.U30(0);
    // cinit: getlocal0 pushscope returnvoid
    a.U30(1); a.U30(1); a.U30(1); a.U30(0); a.U30(1);
    a.Code({0xD0, 0x30, 0x47});
    a.U30(0); a.U30(0);
    // hello: getlocal0 pushscope pushstring "Hello..." returnvalue
    a.U30(2); a.U30(1); a.U30(1); a.U30(0); a.U30(1);
    a.Code({0xD0, 0x30, 0x2C, 0x06, 0x48});
    a.U30(0); a.U30(0);
    // script init: getlocal0 pushscope getscopeobject 0 getlex Object pushscope
    // getlex Object newclass 0 popscope initproperty Greeter returnvoid
    a.U30(3); a.U30(2); a.U30(1); a.U30(0); a.U30(2);
    a.Code({0xD0, 0x30, 0x65, 0x00, 0x60, 0x02, 0x30, 0x60, 0x02, 0x58, 0x00, 0x1D, 0x68, 0x01,
            0x47});
    a.U30(0); a.U30(0);
    return a.bytes;
}

// --- drawing helpers --------------------------------------------------------

FDTDefineShape* Rectangle(long w, long h, FColor* fill)
{
    auto* shape = new FDTDefineShape(new FRect(0, 0, w, h));
    shape->AddFillStyle(new FFillStyleSolid(fill));
    shape->FinishStyleArrays();
    shape->AddShapeRec(new FShapeRecChange(0, 0, 1, 0, 1, 0, 0, 0, 1, 0, nullptr, nullptr));
    shape->AddShapeRec(new FShapeRecEdgeStraight(w, 0));
    shape->AddShapeRec(new FShapeRecEdgeStraight(0, h));
    shape->AddShapeRec(new FShapeRecEdgeStraight(-w, 0));
    shape->AddShapeRec(new FShapeRecEdgeStraight(0, -h));
    shape->AddShapeRec(new FShapeRecEnd());
    return shape;
}

FDTDefineShape* Triangle()
{
    auto* shape = new FDTDefineShape(new FRect(-20, -20, 2020, 2020));
    shape->AddFillStyle(new FFillStyleSolid(new FColor(40, 90, 200)));
    shape->AddLineStyle(40, new FColor(0, 0, 0));
    shape->FinishStyleArrays();
    shape->AddShapeRec(new FShapeRecChange(0, 1, 1, 0, 1, 0, 2000, 0, 1, 1, nullptr, nullptr));
    shape->AddShapeRec(new FShapeRecEdgeStraight(1000, -2000));
    shape->AddShapeRec(new FShapeRecEdgeStraight(1000, 2000));
    shape->AddShapeRec(new FShapeRecEdgeStraight(-2000, 0));
    shape->AddShapeRec(new FShapeRecEnd());
    return shape;
}

// A glyph: a filled box of the EM square (1024 units), slightly inset.
FShape* BoxGlyph(long inset)
{
    auto* glyph = new FShape();
    glyph->AddShapeRec(new FShapeRecChange(0, 0, 1, 0, 1, inset, -900, 0, 1, 0, nullptr, nullptr));
    glyph->AddShapeRec(new FShapeRecEdgeStraight(800 - 2 * inset, 0));
    glyph->AddShapeRec(new FShapeRecEdgeStraight(0, 900));
    glyph->AddShapeRec(new FShapeRecEdgeStraight(-(800 - 2 * inset), 0));
    glyph->AddShapeRec(new FShapeRecEdgeStraight(0, -900));
    glyph->AddShapeRec(new FShapeRecEnd());
    return glyph;
}

FCTPlaceObject2* Place(unsigned short id, unsigned short depth, long x, long y)
{
    return new FCTPlaceObject2(0, 0, 1, 0, depth, id, new FMatrix(0, 0, 0, 0, 0, 0, x, y), nullptr, 0,
                               nullptr, 0);
}

void Push(FCTDoAction* action, const char* text)
{
    action->AddAction(new FActionPush(new FString(text)));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample OUT.swf\n");
        return 2;
    }
    FObjCollection::ResetCharacterID();
    FObjCollection movie;
    movie.AddFObj(new FCTFileAttributes(false, true, false));
    movie.AddFObj(new FCTSetBackgroundColor(new FColor(250, 248, 240)));

    FDTDefineShape* box = Rectangle(3000, 2000, new FColor(220, 40, 40));
    unsigned short boxId = box->ID();
    movie.AddFObj(box);
    FDTDefineShape* triangle = Triangle();
    unsigned short triangleId = triangle->ID();
    movie.AddFObj(triangle);

    // An 8 x 8 bitmap of four colour bands (32-bit ARGB rows).
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t band = static_cast<uint8_t>(x / 2);
            pixels.insert(pixels.end(), {0xFF, static_cast<uint8_t>(band * 80),
                                         static_cast<uint8_t>(255 - band * 60),
                                         static_cast<uint8_t>(y * 30)});
        }
    auto* bitmap = new FDTDefineBitsLossless(5, 8, 8, 0, nullptr, pixels.data());
    movie.AddFObj(bitmap);

    // A two-glyph font ("H" and "i" as boxes) and a text that uses it.
    auto* font = new FDTDefineFont2("SampleSans", 3, 0, 0, 900, 200, 0, 1);
    font->AddShapeGlyph(BoxGlyph(40), 'H', 800, new FRect(40, -900, 760, 0));
    font->AddShapeGlyph(BoxGlyph(300), 'i', 600, new FRect(300, -900, 500, 0));
    unsigned short fontId = font->ID();
    movie.AddFObj(font);
    auto* text = new FDTDefineText2(new FRect(0, -720, 1400, 0), new FMatrix(), 1);
    text->AddTextRecord(
        new FTextChangeRecord(1, 1, 1, 1, fontId, 720, new FColor(20, 20, 20, 255), 0, 0, true));
    auto* run = new FTextGlyphRecord();
    run->AddGlyphEntry(0, 800);
    run->AddGlyphEntry(1, 600);
    text->AddTextRecord(run);
    unsigned short textId = text->ID();
    movie.AddFObj(text);

    // A quarter second of a 440 Hz tone, 5.5 kHz 16-bit mono, ADPCM.
    std::vector<uint8_t> samples;
    const int count = 5512 / 4;
    for (int i = 0; i < count; ++i) {
        auto s = static_cast<int16_t>(8000 * std::sin(2 * 3.14159265 * 440 * i / 5512.5));
        samples.push_back(static_cast<uint8_t>(s & 0xFF));
        samples.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
    auto* sound = new FDTDefineSoundADPCM(0, 1, 0, count, samples.data(), samples.size(), 4);
    unsigned short soundId = sound->ID();
    movie.AddFObj(sound);

    // A sprite that turns the triangle over two frames.
    auto* sprite = new FDTSprite(0);
    sprite->AddFObj(Place(triangleId, 1, 0, 0));
    sprite->AddFObj(new FCTShowFrame());
    sprite->AddFObj(new FCTPlaceObject2(0, 0, 0, 1, 1, 0,
                                        new FMatrix(1, 0x8000, 0x8000, 0, 0, 0, 500, 500), nullptr,
                                        0, nullptr, 0));
    sprite->AddFObj(new FCTShowFrame());
    unsigned short spriteId = sprite->ID();
    movie.AddFObj(sprite);

    // Frame 1: the box and the text; greeting = "Hello"; trace(greeting).
    movie.AddFObj(Place(boxId, 1, 400, 400));
    movie.AddFObj(Place(textId, 2, 600, 3200));
    auto* first = new FCTDoAction();
    Push(first, "greeting");
    Push(first, "Hello from ActionScript 2");
    first->AddAction(new FActionSimple(0x3C));  // DefineLocal
    Push(first, "greeting");
    first->AddAction(new FActionSimple(0x1C));  // GetVariable
    first->AddAction(new FActionSimple(0x26));  // Trace
    movie.AddFObj(first);
    std::vector<uint8_t> abc = GreeterBlock();
    auto* doAbc = new FCTDoABC(1);
    doAbc->SetABCData(abc.data(), abc.size());
    movie.AddFObj(doAbc);
    movie.AddFObj(new FCTShowFrame());

    // Frame 2: the sprite, and the tone starts.
    movie.AddFObj(Place(spriteId, 3, 4000, 400));
    movie.AddFObj(new FCTStartSound(soundId, new FSoundInfo(0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr)));
    movie.AddFObj(new FCTShowFrame());

    // Frame 3: stop here.
    auto* last = new FCTDoAction();
    last->AddAction(new FActionSimple(0x07));  // Stop
    movie.AddFObj(last);
    movie.AddFObj(new FCTShowFrame());

    SRECT frame{0, 8000, 0, 6000};
    if (!movie.CreateMovie(argv[1], frame, 12.0f, 10, false)) {
        std::fprintf(stderr, "make_sample: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
