// The panel's currency symbol (Xboard app/Http/Controllers/V1/User/
// CommController.php: `currency_symbol`, "¥" where the panel leaves it unset).
import { api } from './api';
import { useRemote, type Remote } from './useRemote';

export function useCurrencySymbol(): Remote<string> {
  const config = useRemote('userConfig', api.userConfig);
  const data = config.data;
  // Without a symbol the currency's code stands in front of the amount.
  const symbol = data ? data.currency_symbol || (data.currency ? `${data.currency} ` : '') : undefined;
  return { ...config, data: symbol };
}
