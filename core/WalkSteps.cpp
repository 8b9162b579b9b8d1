// The shared shapes of the walk's steps: see WalkSteps.hpp.
#include "core/WalkSteps.hpp"

#include <utility>

#include "core/FunctionShapes.hpp"
#include "core/TypeGraph.hpp"
#include "core/TypeQueries.hpp"

namespace kelvarn {

void emitWalkStep(Emission& e, TMethodName method, const TypeRef& t, FunctionRef<void()> body,
                  std::initializer_list<const char*> unused) {
  // The parameter list is the same for every step, so only the function's name and body differ
  // from one type and method to the next.
  e.libraryFunction("unsigned long", method, t, {"step"},
                    {Param{"struct GC_walker *", "kv_walk"}, Param{"struct GC_walk_frame *", "kv_frame"},
                     Param{"void *", "kv_obj"}, Param{"void *", "kv_other"}, Param{"int ", "kv_at"}},
                    [&] {
                      emitBody(e, [&] {
                        // The void casts come before the body's own statements, so parameters that
                        // the step ignores raise no unused-parameter warnings.
                        for (const char* name : unused) e.line("(void)$name$;", {{"name", name}});
                        body();
                      });
                    });
}

WalkFieldRuns::WalkFieldRuns(Emission& e, Field flat, Nested nested, std::string end, std::string load,
                             std::string save)
    : e_(e),
      flat_(std::move(flat)),
      nested_(std::move(nested)),
      end_(std::move(end)),
      load_(std::move(load)),
      save_(std::move(save)),
      nests_([](const TypeRef& t) { return walksValues(t); }) {}

WalkFieldRuns& WalkFieldRuns::nestingBy(std::function<bool(const TypeRef&)> nests) {
  nests_ = std::move(nests);
  return *this;
}

WalkFieldRuns& WalkFieldRuns::lastBy(Field last) {
  last_ = std::move(last);
  return *this;
}

bool WalkFieldRuns::run(const TagSpec& tag, const std::vector<FieldSpec>& fields, std::size_t from) {
  // This is decided from the first field alone: load and save wrap the run only when it begins
  // with a field that does not nest.
  const bool flat = from < fields.size() && !nests_(getFieldType(fields[from]));
  if (flat && !load_.empty()) e_.block(load_);
  for (; from < fields.size(); ++from) {
    const FieldSpec& f = fields[from];
    if (!nests_(getFieldType(f))) {
      flat_(tag, f);
      continue;
    }
    if (flat && !save_.empty()) e_.block(save_);
    if (last_ && from + 1 == fields.size()) {
      last_(tag, f);
      e_.line(end_);
      return true;
    }
    // Pointers to the tag and the field list are kept, so both must outlive emitCases; case
    // numbers start at 1 because case 0 is the first run.
    pending_.push_back({&tag, &fields, from + 1});
    const std::string at = std::to_string(pending_.size());
    // For example, with fields a (flat), b (nests) and c (flat) from 0, this writes load, a, save,
    // queues case 1 from 2, then b's code and "goto walk_at1;"; emitCases later resumes after b
    // and runs c.
    nested_(tag, f, at);
    e_.line("goto walk_at$at$;", {{"at", at}});
    return true;
  }
  if (flat && !save_.empty()) e_.block(save_);
  e_.line(end_);
  return false;
}

void WalkFieldRuns::emitCases(const Field& resume) {
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    // The entry is copied by value because run below may append to pending_ and reallocate it; the
    // loop bound is reread on every pass, so those new cases are emitted too.
    const Pending p = pending_[i];
    const std::string at = std::to_string(i + 1);
    e_.line("case $at$:", {{"at", at}});
    // p.from - 1 is the nesting field that this case resumes after.
    e_.indent([&] { resume(*p.tag, (*p.fields)[p.from - 1]); });
    e_.line("walk_at$at$:", {{"at", at}});
    e_.indent([&] { run(*p.tag, *p.fields, p.from); });
  }
}

}  // namespace kelvarn
