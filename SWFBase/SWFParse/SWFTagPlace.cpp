// CSWFCharacterVal::GetPlaceObject2: a writer record that places the value anew.
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/FCT.h"
#include "SWFBase/SWFSDK/FDTShapes.h"
#include "SWFBase/SWFSDK/FSWFStream.h"

// A matrix is passed only when the matrix differs from identity (0x10000 is 1.0 in 16.16), and a
// colour transform only when some multiplier isn't 256 or some add term isn't 0. Otherwise null is
// passed. The record is returned for the caller to delete.
FCTPlaceObject2* CSWFCharacterVal::GetPlaceObject2(bool withActions)
{
    const MATRIX& m = m_matrix;
    bool hasScale = m.scaleX != 0x10000 || m.scaleY != 0x10000;
    bool hasRotate = m.rotateSkew0 != 0 || m.rotateSkew1 != 0;
    FMatrix* matrix = nullptr;
    if (hasScale || hasRotate || m.translateX != 0 || m.translateY != 0)
        matrix = new FMatrix(hasScale, m.scaleX, m.scaleY, hasRotate, m.rotateSkew0, m.rotateSkew1,
                             m.translateX, m.translateY);
    const CXFORM& c = m_cxform;
    FCXFormWAlpha* cxform = nullptr;
    if (c.redMult != 256 || c.greenMult != 256 || c.blueMult != 256 || c.alphaMult != 256 ||
        c.redAdd != 0 || c.greenAdd != 0 || c.blueAdd != 0 || c.alphaAdd != 0)
        cxform = new FCXFormWAlpha(1, 1, c.redMult, c.greenMult, c.blueMult, c.alphaMult, c.redAdd,
                                   c.greenAdd, c.blueAdd, c.alphaAdd);
    // An empty name is passed as null.
    FString* name = m_strName.empty() ? nullptr : new FString(m_strName);
    auto* record = new FCTPlaceObject2(m_bHasClipDepth, m_bHasRatio, 1, 0, m_nDepth, m_nID, matrix,
                                       cxform, m_nRatio, name, m_nClipDepth);
    // Actions are added only when requested and present, passing the stored movie-buffer pointer
    // and length.
    if (withActions && m_pActions && m_nActionLength > 0)
        record->AddAction(m_nActionLength, m_pActions);
    return record;
}
