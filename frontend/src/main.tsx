import { render } from 'preact';
import { App } from './app';
import { exposeCryptoJS } from './api/crypto';
import { applyDocumentLanguage } from './i18n/locale';
import { installNodeOffer } from './state/nodeOffer';
import { installProxyStateSync, refreshConfig } from './state/proxy';
import './styles.css';

exposeCryptoJS();
applyDocumentLanguage();
installProxyStateSync();
installNodeOffer();
void refreshConfig();
render(<App />, document.getElementById('app')!);
