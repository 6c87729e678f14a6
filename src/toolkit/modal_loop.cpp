// The kit's one modal input loop.
#include "toolkit/modal_loop.h"

namespace vz::toolkit {

namespace {

class StepComponent : public ModalComponent {
 public:
  StepComponent(const ModalLoop::Step& apply, const ModalLoop::Refresh& refresh)
      : apply_(apply), refresh_(refresh) {}
  void BeforeRead() override {
    if (refresh_) refresh_();
  }
  LoopStep Apply(const CommandTable::Result& read) override { return apply_(read); }

 private:
  const ModalLoop::Step& apply_;
  const ModalLoop::Refresh& refresh_;
};

}  // namespace

CommandTable::Result ModalLoop::Run(ModalComponent& component) {
  for (;;) {
    component.BeforeRead();
    last_ = table_.Read(input_);
    if (options_.stop_on_user_command && table_.IsUserCommand(last_.command)) return last_;
    if (component.Apply(last_) == LoopStep::kStop) return last_;
  }
}

CommandTable::Result ModalLoop::Run(const Step& apply, const Refresh& before_read) {
  StepComponent component(apply, before_read);
  return Run(component);
}

}  // namespace vz::toolkit
