// Every feature of the generated library, one row each, in the order the
// driver runs their emitters (of two parts with one key the first written is
// kept, so the order is part of the output). Everything that lists features
// is derived from these rows: the methods (TMethodName and their names), the
// driver's emitter table, the names the check of generated names keeps free,
// and the README's list of methods is tested against them.
//
//   FEATURE(emitter, kind, group, (methods), (names), (macros), (pieces))
//
// - emitter: the function that writes the feature, emit<emitter> in
//   emitters/<group>/Emit<emitter>.hpp;
// - kind: `once`, written once per run (void emit<emitter>(Emission&)),
//   `perType`, written for every type (void emit<emitter>(Emission&, const
//   TypeRef&)), or `listed`, a method that a definition's method list may
//   name but that nothing writes;
// - group: types, methods, text, tlv, build or runtime;
// - methods: the methods it defines, TMethodName::TM<method>, named
//   "<method>" in a definition's method list and in the generated functions'
//   names;
// - names: the identifiers its generated code declares or uses besides the
//   functions the formatters name (types, tables, parameters and locals of
//   functions that switch over tags, where an enumerator of the same name
//   would hide them): no tag or type may take one;
// - macros: the object-like macros it defines: no tag, type or member may
//   take one (a header's guard "<NAME>_H_INCLUDED" also keeps the type name
//   NAME free);
//   what the fixed texts of emitters/runtime declare themselves is not
//   written here: it is read from the texts when kelvarn is built
//   (driver/NameTables.hpp);
// - pieces: the fixed texts of emitters/runtime its code is, or calls into.
//
// Only the rows are written here; a row names its emitter, which the driver
// resolves, and core stays free of emitters.
#pragma once

// clang-format off
#define KELVARN_FEATURES(FEATURE)                                                                                \
  FEATURE(RuntimeFiles, once, runtime, (), (), (),                                                              \
          ("GCengine.c", "GCengine.h", "GCapi.h", "QLstring.c", "QLstring.h"))                                   \
  FEATURE(EnumTags, perType, types, (), ("Tags", "GETTAG", "GC_tag_base"), ("ENUMTAGS_H_INCLUDED"),              \
          ("GCengine.h", "QLstring.h"))                                                                          \
  FEATURE(UnionStruct, perType, types, (), (),                                                                   \
          ("PRIMINT_H_INCLUDED", "KELVARN_LIBRARY_H_INCLUDED", "Int_CONTAINER_CHUNK_SIZE",                    \
           "QLstring_CONTAINER_CHUNK_SIZE"), ("QLstring.h", "Walk.h", "Walk.c"))                                 \
  FEATURE(Show, perType, text, (show),                                                                           \
          ("x", "cx", "tail", "retval", "field", "kv_walk", "kv_frame"),                                           \
          (), ("QLstring.h", "GCengine.h", "Walk.h", "Walk.c"))                                                  \
  FEATURE(New, perType, methods, (new), ("x", "cx"), (), ("GCengine.h"))                                         \
  FEATURE(Getroot, perType, methods, (getroot), ("x", "cx"), (), ("GCengine.h"))                                 \
  FEATURE(Foreach, perType, methods, (foreach), ("x", "cx"), (), ())                                             \
  FEATURE(Apply, perType, methods, (apply), ("x", "cx"), (), ())                                                 \
  FEATURE(Add, perType, methods, (add), ("x", "cx"), (), ("GCengine.h"))                                         \
  FEATURE(Addlist, perType, methods, (addlist), ("x", "cx"), (), ())                                             \
  FEATURE(IsEqual, perType, methods, (isequal), ("x", "y", "cx", "kv_walk", "kv_frame", "kv_r"), (),                     \
          ("Walk.c", "Walk.h", "GCengine.h", "QLstring.h"))                                                      \
  FEATURE(Remove, perType, methods, (remove), ("x", "cx"), (), ())                                               \
  FEATURE(Removeall, perType, methods, (removeall), ("x", "cx"), (), ())                                         \
  FEATURE(Get, perType, methods, (get), ("x", "cx"), (), ())                                                     \
  FEATURE(Gettag, perType, methods, (gettag), ("x", "cx"), (), ())                                               \
  FEATURE(Set, perType, methods, (set), ("x", "cx"), (), ())                                                     \
  FEATURE(Length, perType, methods, (length), ("x", "cx"), (), ())                                               \
  FEATURE(GCfunc, perType, types, (),                                                                            \
          ("GC_CONTEXT_NEW", "GCcopyfuncs", "GCmarkfuncs", "GC_max_tagno", "cx", "field",                        \
           "kelvarn_link_one_library_per_program"),                                                              \
          ("GCFUNC_H_INCLUDED"), ("GCapi.h", "GCengine.h"))                                                      \
  FEATURE(Read, perType, text, (read), ("x", "cx", "l"), (),                                                    \
          ("TextRead.c", "TextRead.h", "TextBacktrack.c", "TextBacktrack.h", "QLstring.h"))                        \
  FEATURE(Newset, perType, methods, (newset), ("x", "cx"), (), ())                                               \
  FEATURE(Makefile, perType, build, (makefile), (), (), ())                                                      \
  FEATURE(TLVEncode, perType, tlv, (tlvencode),                                                                  \
          ("x", "cx", "l", "length", "head", "tail", "total", "tid", "retval", "kv_walk", "kv_frame", "room",          \
           "kv_r"),                                                                                              \
          (), ("QLstring.h", "GCengine.h", "Walk.h", "Walk.c"))                                                  \
  FEATURE(TLVDecode, perType, tlv, (tlvdecode),                                                                  \
          ("x", "cx", "length", "field", "kv_walk", "kv_frame"),                                                 \
          ("TLV_DECODE_MAX_DEPTH"), ("QLstring.h", "Walk.h", "Walk.c"))                                          \
  FEATURE(Delete, listed, methods, (delete), (), (), ())
// clang-format on

// ---- Taking a row apart ------------------------------------------------------
// KELVARN_LIST((a, b)) is "a, b"; KELVARN_FOR_EACH(M, a, b) and
// KELVARN_FOR_EACH_IN(M, (a, b)) are "M(a) M(b)"; KELVARN_COUNT_ONE(a) is
// "+1", for counting.
#define KELVARN_LIST(list) KELVARN_LIST_ list
#define KELVARN_LIST_(...) __VA_ARGS__
#define KELVARN_PARENS ()
#define KELVARN_EXPAND(...) KELVARN_EXPAND3(KELVARN_EXPAND3(KELVARN_EXPAND3(__VA_ARGS__)))
#define KELVARN_EXPAND3(...) KELVARN_EXPAND2(KELVARN_EXPAND2(KELVARN_EXPAND2(__VA_ARGS__)))
#define KELVARN_EXPAND2(...) KELVARN_EXPAND1(KELVARN_EXPAND1(KELVARN_EXPAND1(__VA_ARGS__)))
#define KELVARN_EXPAND1(...) __VA_ARGS__
#define KELVARN_FOR_EACH(macro, ...) __VA_OPT__(KELVARN_EXPAND(KELVARN_FOR_EACH_(macro, __VA_ARGS__)))
#define KELVARN_FOR_EACH_(macro, first, ...) \
  macro(first) __VA_OPT__(KELVARN_FOR_EACH_AGAIN KELVARN_PARENS(macro, __VA_ARGS__))
#define KELVARN_FOR_EACH_AGAIN() KELVARN_FOR_EACH_
#define KELVARN_FOR_EACH_IN(macro, list) KELVARN_FOR_EACH_IN_(macro, KELVARN_LIST(list))
#define KELVARN_FOR_EACH_IN_(macro, ...) KELVARN_FOR_EACH(macro, __VA_ARGS__)
#define KELVARN_COUNT_ONE(item) +1
