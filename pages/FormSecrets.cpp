/*
 * Seals and opens byte strings with the Windows data protection calls, and draws random bytes and
 * derives PBKDF2 keys with CNG. Sealing and opening both pass m_entropy, so a blob opens again
 * only under the same entropy. Results come back through the last argument, which holds nothing
 * usable when a method returns false.
 */
#include "pages/FormSecrets.h"

#include <windows.h>
#include <bcrypt.h>
#include <wincrypt.h>

#include <vector>

namespace {

// Blobs sealed with the default entropy stop opening if this text changes.
const char kFormEntropy[] = "Korvalo form data 1";

// The system's buffers hold what was sealed: wiped before they go back.
void FreeBlob(DATA_BLOB& blob)
{
    if (blob.pbData) {
        SecureZeroMemory(blob.pbData, blob.cbData);
        LocalFree(blob.pbData);
    }
    blob.pbData = nullptr;
    blob.cbData = 0;
}

} // namespace

// An empty argument selects kFormEntropy, so m_entropy itself is not empty.
CSystemFormSecrets::CSystemFormSecrets(const std::string& entropy) : m_entropy(entropy.empty() ? kFormEntropy : entropy)
{
}

bool CSystemFormSecrets::Protect(const std::string& clear, std::string& blob)
{
    blob.clear();
    std::vector<BYTE> in(clear.begin(), clear.end());
    DATA_BLOB dataIn = {(DWORD)in.size(), in.empty() ? nullptr : in.data()};
    DATA_BLOB entropy = {(DWORD)m_entropy.size(), (BYTE*)m_entropy.data()};
    DATA_BLOB out = {0, nullptr};
    BOOL bOk = CryptProtectData(&dataIn, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    // The clear copy is wiped before the result is tested, so the failure path clears it as well.
    SecureZeroMemory(in.data(), in.size());
    if (!bOk)
        return false;
    // Sealed data is binary and may contain zero bytes, hence the copy by length.
    blob.assign((const char*)out.pbData, out.cbData);
    FreeBlob(out);
    return !blob.empty();
}

bool CSystemFormSecrets::Unprotect(const std::string& blob, std::string& clear)
{
    clear.clear();
    if (blob.empty())
        return false;
    std::vector<BYTE> in(blob.begin(), blob.end());
    DATA_BLOB dataIn = {(DWORD)in.size(), in.data()};
    DATA_BLOB entropy = {(DWORD)m_entropy.size(), (BYTE*)m_entropy.data()};
    DATA_BLOB out = {0, nullptr};
    if (!CryptUnprotectData(&dataIn, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return false;
    clear.assign((const char*)out.pbData, out.cbData);
    FreeBlob(out);
    return true;
}

bool CSystemFormSecrets::Random(size_t cb, std::string& out)
{
    out.assign(cb, '\0');
    // BCRYPT_USE_SYSTEM_PREFERRED_RNG requires the null algorithm handle; an NTSTATUS of zero or
    // more is success.
    return BCryptGenRandom(nullptr, (PUCHAR)&out[0], (ULONG)cb, BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0;
}

bool CSystemFormSecrets::DeriveKey(const std::string& password, const std::string& salt, unsigned long nRounds,
                                   size_t cbKey, std::string& key)
{
    key.clear();
    BCRYPT_ALG_HANDLE hAlg = nullptr;
    // PBKDF2 runs on a keyed hash, so the provider must be opened with the HMAC flag.
    if (BCryptOpenAlgorithmProvider(&hAlg, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG) < 0)
        return false;
    std::vector<UCHAR> pwd(password.begin(), password.end()), s(salt.begin(), salt.end()), out(cbKey);
    NTSTATUS status = BCryptDeriveKeyPBKDF2(hAlg, pwd.empty() ? nullptr : pwd.data(), (ULONG)pwd.size(),
                                            s.empty() ? nullptr : s.data(), (ULONG)s.size(), nRounds, out.data(),
                                            (ULONG)out.size(), 0);
    BCryptCloseAlgorithmProvider(hAlg, 0);
    SecureZeroMemory(pwd.data(), pwd.size());
    if (status < 0)
        return false;
    key.assign((const char*)out.data(), out.size());
    return true;
}

IFormSecrets& GetFormSecrets()
{
    // Built on the first call, then shared by later callers.
    static CSystemFormSecrets secrets;
    return secrets;
}
