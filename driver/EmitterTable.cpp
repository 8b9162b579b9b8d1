// The emitter table, in the order the driver runs it (the first part of a key wins).
#include "driver/EmitterTable.hpp"

#include "emitters/build/EmitMakefile.hpp"
#include "emitters/methods/EmitAdd.hpp"
#include "emitters/methods/EmitAddlist.hpp"
#include "emitters/methods/EmitApply.hpp"
#include "emitters/methods/EmitForeach.hpp"
#include "emitters/methods/EmitGet.hpp"
#include "emitters/methods/EmitGetroot.hpp"
#include "emitters/methods/EmitGettag.hpp"
#include "emitters/methods/EmitIsEqual.hpp"
#include "emitters/methods/EmitLength.hpp"
#include "emitters/methods/EmitNew.hpp"
#include "emitters/methods/EmitNewset.hpp"
#include "emitters/methods/EmitRemove.hpp"
#include "emitters/methods/EmitRemoveall.hpp"
#include "emitters/methods/EmitSet.hpp"
#include "emitters/runtime/EmitRuntimeFiles.hpp"
#include "emitters/text/EmitRead.hpp"
#include "emitters/text/EmitShow.hpp"
#include "emitters/tlv/EmitTLVDecode.hpp"
#include "emitters/tlv/EmitTLVEncode.hpp"
#include "emitters/types/EmitEnumTags.hpp"
#include "emitters/types/EmitGCfunc.hpp"
#include "emitters/types/EmitUnionStruct.hpp"

namespace kelvarn {

const std::array<EmitterEntry, kEmitterCount> emitters = {
    EmitterEntry{&emitRuntimeFiles},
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
