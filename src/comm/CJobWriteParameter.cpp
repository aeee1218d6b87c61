/*
 * Runs one queued parameter write on the worker and turns a communication or catalogue failure
 * into an error prompt that names the parameter.
 */
#include "comm/CJobWriteParameter.h"

#include "comm/CControllerModbus.h"
#include "params/CParameterException.h"
#include "platform/NumberFormat.h"
#include "platform/Prompter.h"
#include "platform/Strings.h"

namespace quenvar {

void CJobWriteParameter::Execute(CControllerModbus& controller) {
  std::string failure;
  try {
    controller.WriteParameter(value_);
    return;
  } catch (const CModbusException& e) {
    failure = e.Message();
  } catch (const CParameterException& e) {
    failure = e.Message();
  }
  // The title is the localized error text followed by the parameter id as a decimal number.
  controller.GetPrompter().Show(
      failure,
      Strings::Get(StringId::ErrorWritingParameter, controller.Language()) +
          FormatNumber("%d", static_cast<int>(value_.id)),
      PromptIcon::Error);
}

}  // namespace quenvar
