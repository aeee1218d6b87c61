#include "comm/CJobUpdateVisibleParameter.h"

#include "comm/CControllerModbus.h"
#include "params/CParameterException.h"
#include "params/CDocParameters.h"
#include "platform/Prompter.h"
#include "platform/Strings.h"
#include "platform/UiPost.h"

namespace quenvar {

void CJobUpdateVisibleParameter::Execute(CControllerModbus& controller) {
  std::string failure;
  try {
    const PARAMVALUE value = controller.ReadParameter(id_);
    document_.SetValue(id_, value.dataType, value.bits);
    controller.Ui().Post(UiMessage::DocumentUpdate, reinterpret_cast<uintptr_t>(&document_), id_);
    return;
  } catch (const CModbusException& e) {
    failure = e.Message();
  } catch (const CParameterException& e) {
    // A parameter the catalogue lacks: reported like a failed read, not left to end the worker.
    failure = e.Message();
  }
  controller.GetPrompter().Show(failure, Strings::Get(StringId::ReadParameter, controller.Language()),
                                PromptIcon::Error);
}

}  // namespace quenvar
