// The form data's secrets on this system: values sealed for the user with
// the system's data protection, passwords checked against a PBKDF2 digest.
#pragma once

#include "pages/core/FormFillRules.h"

#include <string>

class CSystemFormSecrets : public IFormSecrets {
public:
    // The extra key every seal and open uses; the program's own by default.
    explicit CSystemFormSecrets(const std::string& entropy = std::string());

    bool Protect(const std::string& clear, std::string& blob) override;
    bool Unprotect(const std::string& blob, std::string& clear) override;
    bool Random(size_t cb, std::string& out) override;
    bool DeriveKey(const std::string& password, const std::string& salt, unsigned long nRounds, size_t cbKey,
                   std::string& key) override;

private:
    std::string m_entropy;
};

// The one the program uses.
IFormSecrets& GetFormSecrets();
