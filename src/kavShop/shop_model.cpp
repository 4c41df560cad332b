#include "shop_model.h"

namespace {

ShopModel *s_model = nullptr;

}  // namespace

ShopModel::ShopModel() { s_model = this; }

ShopModel::~ShopModel() {
  if (s_model == this) s_model = nullptr;
}

ShopModel &shopModel() { return *s_model; }
