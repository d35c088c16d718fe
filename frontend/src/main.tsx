import { render } from 'preact';
import { App } from './app';
import { exposeCryptoJS } from './lib/crypto';
import { applyDocumentLanguage } from './i18n/locale';
import { installNodeOffer } from './lib/nodeOffer';
import { installProxyStateSync, refreshConfig } from './lib/proxy';
import './styles.css';

exposeCryptoJS();
applyDocumentLanguage();
installProxyStateSync();
installNodeOffer();
void refreshConfig();
render(<App />, document.getElementById('app')!);
