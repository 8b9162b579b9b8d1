// What the steps of the methods that walk a value (show, the TLV codec,
// isequal) share: their head, and the runs of a tagged step's fields that
// a nested object may interrupt. The walk itself is fixed text (Walk.h).
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/Emission.hpp"

namespace kelvarn {

// "unsigned long <T>_<method>_step(struct GC_context *cx, struct GC_walker
// *kv_walk, struct GC_walk_frame *kv_frame, void *kv_obj, void *kv_other,
// int kv_at)" with `body`, in its body's braces: the one function of `t`
// for `method` that the walk runs. A step that takes its object from its
// frame rather than from kv_obj and kv_other names the parameters it does
// not use in `unused`, which the step casts to void.
void emitWalkStep(Emission& e, TMethodName method, const TypeRef& t, FunctionRef<void()> body,
                  std::initializer_list<const char*> unused = {"kv_obj", "kv_other", "kv_at"});

// The fields of the alternatives of a tagged step, in runs that end at a
// field whose values the walk handles in a frame of its own (walksValues):
// case 0 runs up to the first in each alternative, and each further case,
// numbered in the order such fields are met, goes on from behind one.
// `nested` writes the code of such a field, given its case: the object is
// handled next, and when that is done at once, the code goes on to the
// case's label walk_at<case>; when it is left to the loop, the code keeps
// the case in the frame and answers GC_WALK_LATER, and the loop calls the
// step again at that case.
class WalkFieldRuns {
 public:
  using Field = std::function<void(const TagSpec&, const FieldSpec&)>;
  using Nested = std::function<void(const TagSpec&, const FieldSpec&, const std::string& at)>;
  // `flat` emits a field that does not nest; `nested` the one that does,
  // `end` the end of a run without one. A run with a field that does not
  // nest begins with `load` and ends, or comes to its nested field, with
  // `save` (when not empty).
  WalkFieldRuns(Emission& e, Field flat, Nested nested, std::string end, std::string load = "", std::string save = "");
  // The fields that nest are those of types `nests` says so of (rather
  // than those walksValues says so of).
  WalkFieldRuns& nestingBy(std::function<bool(const TypeRef&)> nests);
  // A field that nests and is the last of its alternative is written by
  // `last`, followed by the run's end: no case goes on behind it, since
  // the step keeps another function in its frame when it leaves that
  // field's object to the loop.
  WalkFieldRuns& lastBy(Field last);
  // The run of `fields` from `from` on; whether it ends at a field that nests.
  bool run(const TagSpec& tag, const std::vector<FieldSpec>& fields, std::size_t from = 0);
  // The further cases, including those they reveal: "case <n>:" with
  // `resume` of the field it goes on behind, then the label where the step
  // goes on at once.
  void emitCases(const Field& resume);

 private:
  struct Pending {
    const TagSpec* tag;
    const std::vector<FieldSpec>* fields;
    std::size_t from;
  };
  Emission& e_;
  Field flat_;
  Nested nested_;
  Field last_;
  std::string end_, load_, save_;
  std::function<bool(const TypeRef&)> nests_;
  std::vector<Pending> pending_;
};

}  // namespace kelvarn
