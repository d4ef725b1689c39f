// The header widl's output includes for ComBase.idl: the Windows headers
// (included before it) declare everything it declares.
#pragma once
