// One reader of filter records for the movie reader and the movie model.
// R answers GetByte/GetWord/GetDWord (0 past its end); `remaining` gives
// the bytes left, which bound the counts a record carries.
#pragma once

#include <cstring>
#include <memory>

#include "SWFBase/SWFParse/SWFFilter.h"

// The body of the filter `id` after its id byte. Null for an unknown id
// (its layout, and so the rest of the list, is unknown). `overrun` is set
// when a count in the record needs more bytes than remain: a gradient
// filter is then null, a convolution filter keeps no matrix.
template <class R, class Remaining>
std::unique_ptr<CSWFFilter> ReadFilterBody(R& r, uint8_t id, Remaining remaining, bool& overrun)
{
    auto asFloat = [&r] {
        const uint32_t bits = r.GetDWord();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    };
    overrun = false;
    switch (id) {
    case 0: {
        auto f = std::make_unique<CSWFFilterShadow>();
        f->m_color = r.GetDWord();
        f->m_blurX = r.GetDWord();
        f->m_blurY = r.GetDWord();
        f->m_angle = r.GetDWord();
        f->m_distance = r.GetDWord();
        f->m_strength = r.GetWord();
        f->m_flags = r.GetByte();
        return f;
    }
    case 1: {
        auto f = std::make_unique<CSWFFilterBlur>();
        f->m_blurX = r.GetDWord();
        f->m_blurY = r.GetDWord();
        f->m_passes = r.GetByte();
        return f;
    }
    case 2: {
        auto f = std::make_unique<CSWFFilterGlow>();
        f->m_color = r.GetDWord();
        f->m_blurX = r.GetDWord();
        f->m_blurY = r.GetDWord();
        f->m_strength = r.GetWord();
        f->m_flags = r.GetByte();
        return f;
    }
    case 3: {
        auto f = std::make_unique<CSWFFilterBevel>();
        f->m_color1 = r.GetDWord();
        f->m_color2 = r.GetDWord();
        f->m_blurX = r.GetDWord();
        f->m_blurY = r.GetDWord();
        f->m_angle = r.GetDWord();
        f->m_distance = r.GetDWord();
        f->m_strength = r.GetWord();
        f->m_flags = r.GetByte();
        return f;
    }
    case 4:
    case 7: {
        std::unique_ptr<CSWFFilterGradientGlow> f;
        if (id == 4)
            f = std::make_unique<CSWFFilterGradientGlow>(4);
        else
            f = std::make_unique<CSWFFilterGradientBevel>(7);
        f->m_numColors = r.GetByte();
        // Five bytes per colour: no more than the record holds.
        if (f->m_numColors * 5ull > remaining()) {
            overrun = true;
            return nullptr;
        }
        f->m_colors.assign(f->m_numColors, 0);
        f->m_ratios.assign(f->m_numColors, 0);
        for (uint32_t& c : f->m_colors) c = r.GetDWord();
        for (uint8_t& ratio : f->m_ratios) ratio = r.GetByte();
        f->m_blurX = r.GetDWord();
        f->m_blurY = r.GetDWord();
        f->m_angle = r.GetDWord();
        f->m_distance = r.GetDWord();
        f->m_strength = r.GetWord();
        f->m_flags = r.GetByte();
        return f;
    }
    case 5: {
        auto f = std::make_unique<CSWFConvolutionFilter>();
        f->m_matrixX = r.GetByte();
        f->m_matrixY = r.GetByte();
        f->m_divisor = asFloat();
        f->m_bias = asFloat();
        // A matrix that cannot fit is dropped (size stays x * y).
        size_t cells = static_cast<size_t>(f->m_matrixX) * f->m_matrixY;
        if (cells > remaining() / 4) {
            overrun = true;
            f->m_matrixX = f->m_matrixY = 0;
            cells = 0;
        }
        f->m_matrix.resize(cells);
        for (float& v : f->m_matrix) v = asFloat();
        f->m_defaultColor = r.GetDWord();
        f->m_flags = r.GetByte();
        return f;
    }
    case 6: {
        auto f = std::make_unique<CSWFFilterAdjustColor>();
        for (float& v : f->m_matrix) v = asFloat();
        return f;
    }
    default:
        return nullptr;
    }
}
