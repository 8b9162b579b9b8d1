/*
 * Lists the code generators the driver can run, each as one entry of the fixed-size array
 * `emitters`. The entries follow the rows of core/FeatureRows.hpp in order. The RuntimeFiles row
 * is spread over five unnamed entries, one per fixed runtime file, and the listed Delete row has
 * no entry, since nothing writes it. Each named entry's string is the same text as its row's
 * emitter column, which features() stores as Feature::emitter. When parts share a file, priority
 * and sub-key, the first one written is kept, so the order of this table can change the output.
 */
#include "core/Emitters.hpp"

#include "emitters/codec/EmitRead.hpp"
#include "emitters/codec/EmitTLVDecode.hpp"
#include "emitters/codec/EmitTLVEncode.hpp"
#include "emitters/declarations/EmitAdd.hpp"
#include "emitters/declarations/EmitAddlist.hpp"
#include "emitters/declarations/EmitApply.hpp"
#include "emitters/declarations/EmitEnumTags.hpp"
#include "emitters/declarations/EmitForeach.hpp"
#include "emitters/declarations/EmitGCfunc.hpp"
#include "emitters/declarations/EmitGet.hpp"
#include "emitters/declarations/EmitGetroot.hpp"
#include "emitters/declarations/EmitGettag.hpp"
#include "emitters/declarations/EmitIsEqual.hpp"
#include "emitters/declarations/EmitLength.hpp"
#include "emitters/declarations/EmitMakefile.hpp"
#include "emitters/declarations/EmitNew.hpp"
#include "emitters/declarations/EmitNewset.hpp"
#include "emitters/declarations/EmitRemove.hpp"
#include "emitters/declarations/EmitRemoveall.hpp"
#include "emitters/declarations/EmitSet.hpp"
#include "emitters/declarations/EmitShow.hpp"
#include "emitters/declarations/EmitUnionStruct.hpp"
#include "emitters/memory/EmitGCapi_H.hpp"
#include "emitters/memory/EmitGCengine_C.hpp"
#include "emitters/memory/EmitGCengine_H.hpp"
#include "emitters/string/EmitQLstring_C.hpp"
#include "emitters/string/EmitQLstring_H.hpp"

namespace kelvarn {

// Holds 27 entries. More initializers than kEmitterCount fail to compile, while fewer would leave
// the trailing entries value-initialized.
const std::array<EmitterEntry, kEmitterCount> emitters = {
    EmitterEntry{&emitGCengine_C},
    EmitterEntry{&emitGCengine_H},
    EmitterEntry{&emitGCapi_H},
    EmitterEntry{&emitQLstring_C},
    EmitterEntry{&emitQLstring_H},
    EmitterEntry{NamedEmitter{"EnumTags", &emitEnumTags}},
    EmitterEntry{NamedEmitter{"UnionStruct", &emitUnionStruct}},
    EmitterEntry{NamedEmitter{"Show", &emitShow}},
    EmitterEntry{NamedEmitter{"New", &emitNew}},
    EmitterEntry{NamedEmitter{"Getroot", &emitGetroot}},
    EmitterEntry{NamedEmitter{"Foreach", &emitForeach}},
    EmitterEntry{NamedEmitter{"Apply", &emitApply}},
    EmitterEntry{NamedEmitter{"Add", &emitAdd}},
    EmitterEntry{NamedEmitter{"Addlist", &emitAddlist}},
    EmitterEntry{NamedEmitter{"IsEqual", &emitIsEqual}},
    EmitterEntry{NamedEmitter{"Remove", &emitRemove}},
    EmitterEntry{NamedEmitter{"Removeall", &emitRemoveall}},
    EmitterEntry{NamedEmitter{"Get", &emitGet}},
    EmitterEntry{NamedEmitter{"Gettag", &emitGettag}},
    EmitterEntry{NamedEmitter{"Set", &emitSet}},
    EmitterEntry{NamedEmitter{"Length", &emitLength}},
    EmitterEntry{NamedEmitter{"GCfunc", &emitGCfunc}},
    EmitterEntry{NamedEmitter{"Read", &emitRead}},
    EmitterEntry{NamedEmitter{"Newset", &emitNewset}},
    EmitterEntry{NamedEmitter{"Makefile", &emitMakefile}},
    EmitterEntry{NamedEmitter{"TLVEncode", &emitTLVEncode}},
    EmitterEntry{NamedEmitter{"TLVDecode", &emitTLVDecode}},
};

}  // namespace kelvarn
