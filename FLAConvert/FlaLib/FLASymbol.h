// Turns one library object of the movie model into the content of one stream
// of a binary document: a Symbol stream for timelines and shapes, a Media
// stream for images and videos. Each creator appends to the stream and
// answers the bytes appended: 0 when nothing was written, -1 when a timeline
// could not be written (what was appended stays).
#pragma once

#include <cstdint>
#include <memory>

class kroButton;
class kroImage;
class kroMovieClip;
class kroShape;
class kroSound;
class kroSprite;
class kroVideo;
class oFLABinStream;

class CFLASymbolCreator {
public:
    virtual ~CFLASymbolCreator() = default;

    static int64_t CreateMovieClip(kroMovieClip* clip, oFLABinStream& os);
    static int64_t CreateSprite(kroSprite* sprite, oFLABinStream& os);
    static int64_t CreateButton(kroButton* button, oFLABinStream& os);
    // A graphic symbol with one layer per style group of the shape.
    static int64_t CreateGraphic(kroShape* shape, oFLABinStream& os);
    static int64_t CreateImage(kroImage* image, oFLABinStream& os);
    // Body for the document version in force.
    static int64_t CreateVideo(kroVideo* video, oFLABinStream& os);
    // The stored bytes unchanged (sounds are converted by FLAConvertSound).
    static int64_t CreateSound(kroSound* sound, oFLABinStream& os);
};

// The shape as a graphic symbol's timeline: each group of records that
// starts with new styles becomes a one-frame layer drawing that group with
// the styles in force, the last group on top.
std::unique_ptr<kroMovieClip> FLAShapeToMovieClip(const kroShape* shape);
int64_t FLAWriteShapeToBinStream(kroShape* shape, oFLABinStream& os);
// A rectangle of the image's size filled with the image, pixel for pixel: what
// a graphic symbol draws to stand for an image placed on a timeline.
std::unique_ptr<kroShape> FLABitmapShape(kroImage* image);
